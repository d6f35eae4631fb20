#pragma once
// Every message box, yes/no question and file dialog of the program goes through here, so
// that logic can be tested without widgets: the program installs a WidgetPrompter at start,
// tests install a ScriptedPrompter and read what was shown.

#include <QString>

class Prompter {
public:
    enum class Icon { Information, Warning, Critical, Question };
    enum class Answer { Ok, Cancel, Yes, No };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };

    virtual ~Prompter() = default;

    virtual void message(const QString& caption, const QString& text, Icon icon) = 0;
    virtual Answer question(const QString& caption, const QString& text, Buttons buttons) = 0;
    // Empty when the user cancels.
    virtual QString openFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString saveFileName(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString existingFolder(const QString& caption, const QString& folder) = 0;
    // A save dialog with several filters ("A (*.csv);;B (*.csv)"): *selectedFilter names the
    // one shown first and receives the one the user chose. Prompters that cannot tell keep it.
    virtual QString saveFileNameWithFilter(
        const QString& caption, const QString& path, const QString& filters, QString* selectedFilter)
    {
        (void)selectedFilter;
        return saveFileName(caption, path, filters);
    }

    // The installed prompter. Until one is installed, messages go to the log output and
    // questions and dialogs are answered as if cancelled.
    static Prompter& instance();
    // Does not take ownership; pass nullptr to go back to the fallback.
    static void setInstance(Prompter* prompter);
};
