/*
 * Writes one export of the address book as CSV. chooseFile() asks for the path and encoding, then
 * calls begin(). add() turns each contact into a line and keeps it in memory. finish() writes the
 * header followed by every line through QSaveFile and reports the result. add() and finish() do
 * nothing while no export is active.
 */
#include "contacts/ContactExport.h"

#include "common/Prompter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace contacts {

QString ContactExport::gbkFilter()
{
    return QStringLiteral("CSV 文件，GBK 编码 (*.csv)");
}
QString ContactExport::utf8Filter()
{
    return QStringLiteral("CSV 文件，UTF-8 编码 (*.csv)");
}

bool ContactExport::chooseFile(const QString& folder)
{
    QString filter = gbkFilter();
    QString path = Prompter::instance().saveFileNameWithFilter(QStringLiteral("Qelu通讯录导出"),
        QDir(folder).filePath(QStringLiteral("QeluContact.csv")),
        gbkFilter() + QStringLiteral(";;") + utf8Filter(), &filter);
    if (path.isEmpty()) {
        return false;
    }
    // The extension is added only when missing: "QeluContact" becomes "QeluContact.csv", while
    // "a.CSV" is kept as it is.
    if (!path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive)) {
        path += QLatin1String(".csv");
    }
    if (QFileInfo::exists(path)
        && Prompter::instance().question(QStringLiteral("QeLu"),
               QStringLiteral("该文件名已存在，是否覆盖该文件？"), Prompter::Buttons::YesNo)
            != Prompter::Answer::Yes) {
        return false;
    }
    // The encoding is taken from the filter the dialog left selected, so any filter other than the
    // UTF-8 one means GBK.
    begin(path, filter == utf8Filter() ? CsvExportEncoding::Utf8 : CsvExportEncoding::Gbk);
    return true;
}

void ContactExport::begin(const QString& path, CsvExportEncoding encoding)
{
    // Starting again drops any lines gathered for an earlier export that was never finished.
    m_writer = CsvWriter(encoding);
    m_path = path;
    m_lines.clear();
    m_count = 0;
    m_active = true;
}

void ContactExport::add(const std::function<QString(const char* field)>& field)
{
    if (!m_active) {
        return;
    }
    m_lines += m_writer.line(field);
    ++m_count;
}

bool ContactExport::finish()
{
    if (!m_active) {
        return false;
    }
    // The export is closed before the write, so a second finish() returns false even when this one
    // fails.
    m_active = false;
    QSaveFile file(m_path);
    bool written = file.open(QIODevice::WriteOnly);
    // The header is written ahead of the lines, and commit() is reached only when both writes
    // succeeded.
    written = written && file.write(m_writer.header()) >= 0 && file.write(m_lines) == m_lines.size();
    written = written && file.commit();
    m_lines.clear();
    if (!written) {
        Prompter::instance().message(QStringLiteral("Qelu"),
            QStringLiteral("通讯录导出失败，无法写入文件 %1：%2")
                .arg(QDir::toNativeSeparators(m_path), file.errorString()),
            Prompter::Icon::Warning);
        return false;
    }
    Prompter::instance().message(
        QStringLiteral("Qelu"), QStringLiteral("通讯录导出 %1 个").arg(m_count), Prompter::Icon::Information);
    return true;
}

} // namespace contacts
