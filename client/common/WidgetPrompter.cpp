/*
 * Maps each Prompter call onto a static QMessageBox box or a QFileDialog dialog, shown modally
 * over m_parent. The file calls return what the dialog returns, which is an empty string when it
 * is cancelled.
 */
#include "common/WidgetPrompter.h"

#include <QFileDialog>
#include <QMessageBox>

WidgetPrompter::WidgetPrompter(QWidget* parent)
    : m_parent(parent)
{
}

void WidgetPrompter::message(const QString& caption, const QString& text, Icon icon)
{
    switch (icon) {
    // A message offers no choice, so the question icon is shown as an information box.
    case Icon::Information:
    case Icon::Question:
        QMessageBox::information(m_parent, caption, text);
        break;
    case Icon::Warning:
        QMessageBox::warning(m_parent, caption, text);
        break;
    case Icon::Critical:
        QMessageBox::critical(m_parent, caption, text);
        break;
    }
}

Prompter::Answer WidgetPrompter::question(const QString& caption, const QString& text, Buttons buttons)
{
    // The Buttons value picks the set of standard buttons; QMessageBox::question always shows the
    // question icon.
    QMessageBox::StandardButtons standard;
    switch (buttons) {
    case Buttons::Ok:
        standard = QMessageBox::Ok;
        break;
    case Buttons::OkCancel:
        standard = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case Buttons::YesNo:
        standard = QMessageBox::Yes | QMessageBox::No;
        break;
    case Buttons::YesNoCancel:
        standard = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    switch (QMessageBox::question(m_parent, caption, text, standard)) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    // Cancel, and every result other than Ok, Yes and No, comes back as Cancel.
    default:
        return Answer::Cancel;
    }
}

QString WidgetPrompter::openFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getOpenFileName(m_parent, caption, folder, filter);
}

QString WidgetPrompter::saveFileName(const QString& caption, const QString& folder, const QString& filter)
{
    return QFileDialog::getSaveFileName(m_parent, caption, folder, filter);
}

// selectedFilter, when given, picks the filter shown first and receives the one the user chose.
QString WidgetPrompter::saveFileNameWithFilter(
    const QString& caption, const QString& path, const QString& filters, QString* selectedFilter)
{
    return QFileDialog::getSaveFileName(m_parent, caption, path, filters, selectedFilter);
}

QString WidgetPrompter::existingFolder(const QString& caption, const QString& folder)
{
    return QFileDialog::getExistingDirectory(m_parent, caption, folder);
}
