/*
 * Each override forwards to a Qt dialog parented to m_parent, which setParent can change between
 * calls.
 */
#pragma once
// The program's prompter: real message boxes and file dialogs, parented to a window.

#include "common/Prompter.h"

#include <QPointer>
#include <QWidget>

class WidgetPrompter : public Prompter {
public:
    explicit WidgetPrompter(QWidget* parent = nullptr);
    void setParent(QWidget* parent) { m_parent = parent; }

    void message(const QString& caption, const QString& text, Icon icon) override;
    Answer question(const QString& caption, const QString& text, Buttons buttons) override;
    QString openFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& folder, const QString& filter) override;
    QString existingFolder(const QString& caption, const QString& folder) override;
    QString saveFileNameWithFilter(const QString& caption, const QString& path, const QString& filters,
        QString* selectedFilter) override;

private:
    // A QPointer, so once the window is destroyed it reads null and dialogs open without a parent
    // instead of on a dangling pointer.
    QPointer<QWidget> m_parent;
};
