/*
 * Holds the process-wide prompter as a non-owning pointer. Until one is installed, a logging
 * prompter answers each question with Ok when only Ok is offered, No for yes/no, and Cancel
 * otherwise.
 */
#include "common/Prompter.h"

#include <QDebug>

namespace {

class FallbackPrompter : public Prompter {
public:
    void message(const QString& caption, const QString& text, Icon) override
    {
        qInfo().noquote() << caption << ":" << text;
    }
    Answer question(const QString& caption, const QString& text, Buttons buttons) override
    {
        qInfo().noquote() << caption << ":" << text;
        return buttons == Buttons::Ok ? Answer::Ok : buttons == Buttons::YesNo ? Answer::No : Answer::Cancel;
    }
    // Its empty names read as a cancelled dialog. saveFileNameWithFilter is inherited and forwards
    // here.
    QString openFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QString existingFolder(const QString&, const QString&) override { return {}; }
};

Prompter* g_installed = nullptr;

} // namespace

Prompter& Prompter::instance()
{
    static FallbackPrompter fallback;
    return g_installed ? *g_installed : fallback;
}

void Prompter::setInstance(Prompter* prompter)
{
    g_installed = prompter;
}
