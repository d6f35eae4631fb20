/*
 * Window for importing contacts from a CSV file through m_import. Choosing a file loads it, and
 * fileLoaded fills one combo per field with the file's column titles, preselecting the proposed
 * column. 导入 turns the combos into a CsvColumnMapping and starts the upload while the controls are
 * locked. progressed updates the bar and the status, and finished unlocks the controls but leaves
 * 导入 off until another file is chosen.
 */
#include "contacts/TformImport.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace contacts {

namespace {

// This is the first entry of every combo, so combo index 0 means no column and index n means
// column n - 1.
const QString kNone = QStringLiteral("（不导入）");

} // namespace

TformImport::TformImport(ContactImportRun::Send send, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_import(std::move(send))
{
    setObjectName(QStringLiteral("formImport"));
    setWindowTitle(QStringLiteral("通讯录导入"));
    buildControls();
    connect(&m_import, &ContactImport::fileLoaded, this, &TformImport::fillCombos);
    connect(&m_import, &ContactImport::progressed, this, &TformImport::showProgress);
    connect(&m_import, &ContactImport::finished, this, &TformImport::importFinished);
}

void TformImport::buildControls()
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    toolCSV = new QPushButton(QStringLiteral("选择CSV文件..."), this);
    toolCSV->setObjectName(QStringLiteral("toolCSV"));
    lblFile = new QLabel(this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    top->addWidget(toolCSV);
    top->addWidget(lblFile, 1);
    layout->addLayout(top);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    const auto& fields = CsvColumnMapping::fields();
    for (const CsvFieldPage page : { CsvFieldPage::Basic, CsvFieldPage::Home, CsvFieldPage::Work }) {
        auto* sheet = new QWidget(m_pages);
        auto* grid = new QGridLayout(sheet);
        auto* left = new QLabel(QStringLiteral("Qelu字段"), sheet);
        auto* right = new QLabel(QStringLiteral("CSV对应字段"), sheet);
        left->setStyleSheet(QStringLiteral("font-weight: bold"));
        right->setStyleSheet(QStringLiteral("font-weight: bold"));
        grid->addWidget(left, 0, 0);
        grid->addWidget(right, 0, 1);
        int row = 1;
        // m_combos is indexed by the field's position in fields(), not by grid row, so each page
        // lists only its own fields while fillCombos and chosenMapping walk all kFieldCount of
        // them.
        for (int i = 0; i < CsvColumnMapping::kFieldCount; ++i) {
            const CsvField& field = fields[static_cast<size_t>(i)];
            if (field.page != page) {
                continue;
            }
            auto* combo = new QComboBox(sheet);
            combo->setObjectName(QLatin1String(field.control));
            combo->setMinimumWidth(180);
            grid->addWidget(new QLabel(QString::fromUtf16(field.label), sheet), row, 0);
            grid->addWidget(combo, row, 1);
            m_combos[static_cast<size_t>(i)] = combo;
            ++row;
        }
        grid->setRowStretch(row, 1);
        m_pages->addTab(sheet, CsvColumnMapping::pageTitle(page));
    }
    layout->addWidget(m_pages, 1);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setVisible(false);
    layout->addWidget(ProgressBar1);
    lblStatus = new QLabel(this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setWordWrap(true);
    lblStatus->setVisible(false);
    layout->addWidget(lblStatus);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnCSV = new QPushButton(QStringLiteral("导  入"), this);
    btnCSV->setObjectName(QStringLiteral("btnCSV"));
    // Stays off until fillCombos has a loaded file to map.
    btnCSV->setEnabled(false);
    bottom->addWidget(btnCSV);
    layout->addLayout(bottom);

    connect(toolCSV, &QPushButton::clicked, this, &TformImport::toolCSVClick);
    connect(btnCSV, &QPushButton::clicked, this, &TformImport::btnCSVClick);
    resize(420, 520);
}

void TformImport::openAndChoose()
{
    show();
    raise();
    // The file dialog follows the showing of the window; if chooseFile returns false, the window
    // closes again.
    toolCSVClick();
}

void TformImport::toolCSVClick()
{
    if (!m_import.chooseFile()) {
        close();
    }
}

void TformImport::fillCombos()
{
    const QStringList& titles = m_import.titles();
    for (int i = 0; i < CsvColumnMapping::kFieldCount; ++i) {
        QComboBox* combo = m_combos[static_cast<size_t>(i)];
        combo->clear();
        combo->addItem(kNone);
        combo->addItems(titles);
        // The proposal's column is shifted by one to make room for the kNone entry: column 2
        // selects index 3, the third title, and -1 selects kNone.
        combo->setCurrentIndex(m_import.proposal().column(i) + 1);
    }
    lblFile->setText(QStringLiteral("%1：%2 个联系人").arg(m_import.fileName()).arg(m_import.recordCount()));
    m_pages->setEnabled(true);
    btnCSV->setEnabled(true);
    toolCSV->setEnabled(true);
    ProgressBar1->setVisible(false);
    const QString status = m_import.statusText();
    lblStatus->setText(status);
    lblStatus->setVisible(!status.isEmpty());
}

CsvColumnMapping TformImport::chosenMapping() const
{
    CsvColumnMapping mapping;
    for (int i = 0; i < CsvColumnMapping::kFieldCount; ++i) {
        // Reverses the shift from fillCombos, so kNone at index 0 becomes -1.
        mapping.setColumn(i, m_combos[static_cast<size_t>(i)]->currentIndex() - 1);
    }
    return mapping;
}

void TformImport::btnCSVClick()
{
    const CsvColumnMapping mapping = chosenMapping();
    // An empty mapping is passed to upload without locking the controls or showing progress.
    if (mapping.isEmpty()) {
        m_import.upload(mapping);
        return;
    }
    m_pages->setEnabled(false);
    btnCSV->setEnabled(false);
    toolCSV->setEnabled(false);
    // The maximum is at least 1 because a file with no records would otherwise give the range
    // 0..0, which QProgressBar draws as a busy indicator.
    ProgressBar1->setRange(0, std::max(static_cast<int>(m_import.recordCount()), 1));
    ProgressBar1->setValue(0);
    ProgressBar1->setVisible(true);
    lblStatus->clear();
    lblStatus->setVisible(true);
    // If the upload does not start, the controls are restored at once instead of waiting for
    // finished.
    if (!m_import.upload(mapping)) {
        importFinished();
    }
}

void TformImport::showProgress()
{
    // The range is read again on every update, since m_import may report a maximum other than the
    // record count used at the start.
    ProgressBar1->setRange(0, m_import.progressMaximum());
    ProgressBar1->setValue(m_import.progressValue());
    lblStatus->setText(m_import.statusText());
}

void TformImport::importFinished()
{
    // The final count and status are shown before the controls are unlocked.
    showProgress();
    m_pages->setEnabled(true);
    toolCSV->setEnabled(true);
    // The file is uploaded; another import starts with choosing a file.
    btnCSV->setEnabled(false);
}

} // namespace contacts
