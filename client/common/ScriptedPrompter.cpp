/*
 * Records each prompt in shown and answers from three queues, each taken from the front: answers
 * for questions, fileNames for every file or folder dialog, and selectedFilters for the filtered
 * save dialog. The constructor installs it over whatever prompter was active and the destructor
 * restores that one, so nested instances must end in reverse order.
 */
#include "common/ScriptedPrompter.h"

ScriptedPrompter::ScriptedPrompter()
    : m_previous(&Prompter::instance())
{
    Prompter::setInstance(this);
}

ScriptedPrompter::~ScriptedPrompter()
{
    // The fallback is a static of Prompter::instance(); only a real earlier prompter is put back.
    Prompter::setInstance(nullptr);
    if (m_previous != &Prompter::instance()) {
        Prompter::setInstance(m_previous);
    }
}

void ScriptedPrompter::message(const QString& caption, const QString& text, Icon icon)
{
    shown.append({ Kind::Message, caption, text, icon });
}

Prompter::Answer ScriptedPrompter::question(const QString& caption, const QString& text, Buttons buttons)
{
    shown.append({ Kind::Question, caption, text, Icon::Question });
    // A scripted answer is returned whatever buttons were offered, even one they do not include.
    if (!answers.empty()) {
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    switch (buttons) {
    case Buttons::Ok:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::No;
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
        break;
    }
    return Answer::Cancel;
}

QString ScriptedPrompter::nextFileName()
{
    if (fileNames.empty()) {
        return {};
    }
    QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

QString ScriptedPrompter::openFileName(const QString& caption, const QString& folder, const QString&)
{
    // For dialogs the recorded text is the folder or path, and the icon is always Question.
    shown.append({ Kind::OpenFile, caption, folder, Icon::Question });
    return nextFileName();
}

QString ScriptedPrompter::saveFileName(const QString& caption, const QString& folder, const QString&)
{
    shown.append({ Kind::SaveFile, caption, folder, Icon::Question });
    return nextFileName();
}

QString ScriptedPrompter::saveFileNameWithFilter(
    const QString& caption, const QString& path, const QString&, QString* selectedFilter)
{
    shown.append({ Kind::SaveFile, caption, path, Icon::Question });
    if (!selectedFilters.empty()) {
        if (selectedFilter) {
            *selectedFilter = selectedFilters.front();
        }
        // Popped even without an out-parameter, so the queue stays in step with the calls.
        selectedFilters.pop_front();
    }
    return nextFileName();
}

QString ScriptedPrompter::existingFolder(const QString& caption, const QString& folder)
{
    shown.append({ Kind::Folder, caption, folder, Icon::Question });
    // Folder dialogs share the fileNames queue with the file dialogs.
    return nextFileName();
}

QStringList ScriptedPrompter::texts() const
{
    QStringList result;
    for (const Shown& s : shown) {
        result.append(s.text);
    }
    return result;
}
