#pragma once
// The contact fields a CSV import can fill, the column titles that propose a column for
// each, and the mapping the user ends up with.
//
// Each field is known by its name in the contact record, its parameter number (the
// protocol's field identifier) and the name of its drop-down in the import window, which
// is that of the contact card's control; the window shows the fields on the card's three
// pages in the card's order.
//
// A field is proposed the first column (in file order) whose title is one of its titles:
// our own export's Chinese titles and their usual variants, and the English titles that
// Outlook, Thunderbird and Google Contacts write. Titles compare without surrounding blanks
// and, for Latin letters, without case. The family name takes a full-name column ("Name",
// "Display Name", ...) only when the file has no family-name column, so that a file with
// both is not read as "Smith" + "John Smith".

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace contacts {

enum class CsvFieldPage {
    Basic, // "基本信息"
    Home, // "家庭信息"
    Work, // "工作信息"
};

struct CsvField {
    const char* name; // the record's field name, e.g. "LastName"
    int parameter; // the protocol's parameter number
    const char* control; // the drop-down's object name, e.g. "cLastName"
    CsvFieldPage page;
    const char16_t* label; // the card's label on that page
    std::vector<const char16_t*> titles; // titles that propose a column
    std::vector<const char16_t*> fallbackTitles; // used only when no title matched
};

class CsvColumnMapping {
public:
    static constexpr int kFieldCount = 32;
    static const std::array<CsvField, kFieldCount>& fields();
    // The index into fields() of the field with this name or parameter number; -1 if none.
    static int fieldIndex(QAnyStringView name);
    static int fieldIndexOfParameter(int parameter);
    static QString pageTitle(CsvFieldPage page);

    // Proposes a column for every field from the titles of a file.
    static CsvColumnMapping propose(const QStringList& titles);

    CsvColumnMapping();
    // The column (0-based) chosen for field i, -1 when none.
    int column(int field) const { return m_columns[static_cast<size_t>(field)]; }
    void setColumn(int field, int column) { m_columns[static_cast<size_t>(field)] = column; }
    bool isEmpty() const;

private:
    std::array<int, kFieldCount> m_columns;
};

} // namespace contacts
