// The table as the host sees it through Qelu_HashTable_Create/Put/Get/Free: insertion
// order, duplicate keys with first-match lookup, null versus empty, and the one value
// buffer shared by all tables.
#include "KeyValueTable.h"
#include "QeluDll.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Text = std::optional<std::string>;

struct Put {
    const char* key;
    const char* value;
};

struct GetRow {
    const char* name;
    std::vector<Put> puts;
    const char* key;
    int length;
    Text text; // what the returned pointer points at; nullopt: a null pointer
};

const char* const kNull = nullptr;

TEST(KeyValueTableTest, GetFindsTheFirstMatchingPair)
{
    const std::vector<GetRow> rows = {
        { "DuplicateKeyFirstWins", { { "a", "1" }, { "a", "2" } }, "a", 1, "1" },
        { "AbsentOnEmptyTable", {}, "x", -1, std::nullopt },
        { "EmptyValue", { { "x", "" } }, "x", 0, std::nullopt },
        { "NullValue", { { "x", kNull } }, "x", -1, std::nullopt },
        { "NullValueBeforeRealOne", { { "x", kNull }, { "x", "v" } }, "x", -1, std::nullopt },
        { "CaseSensitiveKeys", { { "Key", "v" } }, "key", -1, std::nullopt },
        { "KeyIsNotAPrefixMatch", { { "ab", "v" } }, "a", -1, std::nullopt },
        { "NullKeyMatchesNullKey", { { kNull, "n" }, { "", "e" } }, kNull, 1, "n" },
        { "EmptyKeyIsNotNullKey", { { kNull, "n" }, { "", "e" } }, "", 1, "e" },
        { "NullKeyDoesNotMatchEmptyKey", { { "", "e" } }, kNull, -1, std::nullopt },
        { "LaterKey", { { "a", "1" }, { "b", "22" } }, "b", 2, "22" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        KeyValueTable* table = Qelu_HashTable_Create();
        for (const Put& put : row.puts) {
            Qelu_HashTable_Put(table, put.key, put.value);
        }
        char* text = reinterpret_cast<char*>(1);
        EXPECT_EQ(Qelu_HashTable_Get(table, row.key, &text), row.length);
        if (row.text) {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(std::string(text), *row.text);
        } else {
            EXPECT_EQ(text, nullptr);
        }
        Qelu_HashTable_Free(table);
    }
}

TEST(KeyValueTableTest, PairsKeepInsertionOrder)
{
    KeyValueTable* table = Qelu_HashTable_Create();
    EXPECT_EQ(table->count(), 0);
    EXPECT_FALSE(table->isNull());
    Qelu_HashTable_Put(table, "z", "1");
    Qelu_HashTable_Put(table, "a", kNull);
    Qelu_HashTable_Put(table, "z", "");
    ASSERT_EQ(table->count(), 3);
    const auto& pairs = table->pairs();
    EXPECT_EQ(pairs[0].key.bytes(), "z");
    EXPECT_EQ(pairs[0].value.bytes(), "1");
    EXPECT_EQ(pairs[1].key.bytes(), "a");
    EXPECT_TRUE(pairs[1].value.isNull());
    EXPECT_EQ(pairs[2].key.bytes(), "z");
    EXPECT_EQ(pairs[2].value.length(), 0);
    Qelu_HashTable_Free(table);
}

// Decoded picture data carries zero bytes; the returned length covers all of them and the
// text is terminated after them.
TEST(KeyValueTableTest, GetReturnsValuesWithZeroBytesCompletely)
{
    KeyValueTable* table = Qelu_HashTable_Create();
    const std::string bytes = "\x89PNG\0\0\x01\xff"s;
    table->put("photo", qelu::ByteView(bytes));
    char* text = nullptr;
    ASSERT_EQ(Qelu_HashTable_Get(table, "photo", &text), static_cast<int>(bytes.size()));
    EXPECT_EQ(std::string(text, bytes.size()), bytes);
    EXPECT_EQ(text[bytes.size()], '\0');
    Qelu_HashTable_Free(table);
}

// Each Get replaces the one value buffer, whichever table it reads; the newest pointer
// always holds the newest value.
TEST(KeyValueTableTest, EachGetFillsTheSharedValueBufferAnew)
{
    KeyValueTable* first = Qelu_HashTable_Create();
    KeyValueTable* second = Qelu_HashTable_Create();
    Qelu_HashTable_Put(first, "k", "first value");
    Qelu_HashTable_Put(second, "k", "2nd");
    char* text = nullptr;
    ASSERT_EQ(Qelu_HashTable_Get(first, "k", &text), 11);
    EXPECT_STREQ(text, "first value");
    ASSERT_EQ(Qelu_HashTable_Get(second, "k", &text), 3);
    EXPECT_STREQ(text, "2nd");
    ASSERT_EQ(Qelu_HashTable_Get(first, "absent", &text), -1);
    EXPECT_EQ(text, nullptr);
    ASSERT_EQ(Qelu_HashTable_Get(first, "k", &text), 11);
    // Freeing another table releases the buffer too; a Get afterwards starts afresh.
    Qelu_HashTable_Free(second);
    ASSERT_EQ(Qelu_HashTable_Get(first, "k", &text), 11);
    EXPECT_STREQ(text, "first value");
    Qelu_HashTable_Free(nullptr);
    Qelu_HashTable_Free(first);
}

TEST(KeyValueTableTest, NullTableStandsForNoData)
{
    KeyValueTable none = KeyValueTable::nullTable();
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.count(), -1);
    EXPECT_TRUE(none.get("a").isNull());
    // Cleared for reuse, it starts again as an empty table.
    none.clear();
    EXPECT_FALSE(none.isNull());
    EXPECT_EQ(none.count(), 0);
}

TEST(KeyValueTableTest, GetToleratesNullArguments)
{
    KeyValueTable* table = Qelu_HashTable_Create();
    Qelu_HashTable_Put(table, "a", "1");
    EXPECT_EQ(Qelu_HashTable_Get(table, "a", nullptr), 1);
    char* text = reinterpret_cast<char*>(1);
    EXPECT_EQ(Qelu_HashTable_Get(nullptr, "a", &text), -1);
    EXPECT_EQ(text, nullptr);
    Qelu_HashTable_Put(nullptr, "a", "1");
    Qelu_HashTable_Free(table);
}

} // namespace
