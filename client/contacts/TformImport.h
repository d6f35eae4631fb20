#pragma once
// The import window ("通讯录导入"): three pages like the contact card's ("基本信息",
// "家庭信息", "工作信息"), each headed "Qelu字段" / "CSV对应字段", with one drop-down per
// contact field named like the card's control; the file button (toolCSV), the import button
// (btnCSV, "导  入"), the progress bar and the status line. Every drop-down starts with
// "（不导入）", so that a proposal can be taken back. The logic is in ContactImport.

#include "contacts/ContactImport.h"

#include <QWidget>

#include <array>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace contacts {

class TformImport : public QWidget {
    Q_OBJECT
public:
    explicit TformImport(ContactImportRun::Send send, QWidget* parent = nullptr);

    ContactImport& logic() { return m_import; }

    // MenuOutlookImportClick: show the window and choose a file at once.
    void openAndChoose();
    void toolCSVClick();
    void btnCSVClick();

    // The mapping the drop-downs show now.
    CsvColumnMapping chosenMapping() const;
    QComboBox* comboFor(int field) const { return m_combos[static_cast<size_t>(field)]; }

private:
    void buildControls();
    void fillCombos();
    void showProgress();
    void importFinished();

    ContactImport m_import;
    std::array<QComboBox*, CsvColumnMapping::kFieldCount> m_combos {};
    QTabWidget* m_pages = nullptr;
    QPushButton* toolCSV = nullptr;
    QPushButton* btnCSV = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblFile = nullptr;
};

} // namespace contacts
