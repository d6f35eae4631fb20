#pragma once
// A prompter for tests: records everything shown, answers from a script. Installs itself
// for its lifetime.
//
//     ScriptedPrompter prompter;
//     prompter.answers.push_back(Prompter::Answer::Yes);
//     ... code under test ...
//     EXPECT_EQ(prompter.shown.at(0).text, "...");

#include "common/Prompter.h"

#include <QList>
#include <QStringList>

#include <deque>

class ScriptedPrompter : public Prompter {
public:
    enum class Kind { Message, Question, OpenFile, SaveFile, Folder };
    struct Shown {
        Kind kind;
        QString caption;
        QString text;
        Icon icon;
    };

    ScriptedPrompter();
    ~ScriptedPrompter() override;

    void message(const QString& caption, const QString& text, Icon icon) override;
    Answer question(const QString& caption, const QString& text, Buttons buttons) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString existingFolder(const QString& caption, const QString& folder) override;
    QString saveFileNameWithFilter(const QString& caption, const QString& path, const QString& filters,
        QString* selectedFilter) override;

    // Texts of everything shown, in order.
    QStringList texts() const;

    QList<Shown> shown;
    // Taken from the front; when empty, questions answer No (or Cancel, or Ok for a lone Ok
    // button) and dialogs answer an empty name.
    std::deque<Answer> answers;
    std::deque<QString> fileNames;
    // The filter chosen in saveFileNameWithFilter, taken from the front; when empty the
    // filter shown first stays.
    std::deque<QString> selectedFilters;

private:
    Prompter* m_previous;
    QString nextFileName();
};
