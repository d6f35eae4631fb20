// Observers, received data, the server domain, tables and Base64.
#include "../Base64.h"
#include "ExportSupport.h"

#include <cstring>

using namespace qelu;

namespace {
// The text returned by the latest Qelu_HashTable_Get, shared by all tables.
char* g_valueBuffer = nullptr;

// Freeing the previous result makes every Get or Free invalidate any pointer handed out before it.
void releaseValueBuffer()
{
    delete[] g_valueBuffer;
    g_valueBuffer = nullptr;
}

// Embedded zero bytes are copied, so callers need the returned length to see every byte.
char* heapText(const std::string& bytes)
{
    char* text = new char[bytes.size() + 1];
    std::memcpy(text, bytes.data(), bytes.size());
    text[bytes.size()] = '\0';
    return text;
}
} // namespace

extern "C" {

void Qelu_SetObserver(const char* eventName, EventObserver observer)
{
    engine().addObserver(ByteView(eventName), observer);
}

void Qelu_SetObserver_Error(ErrorObserver observer) { engine().setErrorObserver(observer); }

void Qelu_SetObserver_SendPackage(SendPackageObserver observer) { engine().setSendObserver(observer); }

int Qelu_ReceiveData(const char* data, int length) { return engine().receive(data, length); }

void Qelu_SetServerDomain(const char* domain) { engine().setServerDomain(ByteView(domain)); }

KeyValueTable* Qelu_HashTable_Create(void) { return new KeyValueTable(); }

void Qelu_HashTable_Put(KeyValueTable* table, const char* key, const char* value)
{
    if (table) {
        table->put(ByteView(key), ByteView(value));
    }
}

// Returns the value length, or -1 when the table or key is missing. *value is null both for a
// missing key and for an empty value, so only the return value tells them apart.
int Qelu_HashTable_Get(KeyValueTable* table, const char* key, char** value)
{
    releaseValueBuffer();
    const KeyValueTable::Pair* pair = table ? table->findPair(ByteView(key)) : nullptr;
    if (pair && pair->value.length() > 0) {
        g_valueBuffer = heapText(pair->value.bytes());
    }
    if (value) {
        *value = g_valueBuffer;
    }
    return pair ? static_cast<int>(pair->value.length()) : -1;
}

// This also drops the shared value buffer, even when that buffer came from another table.
void Qelu_HashTable_Free(KeyValueTable* table)
{
    releaseValueBuffer();
    delete table;
}

char* Qelu_Base64Encode(const char* data, int length)
{
    // The result is allocated with new[] and goes back through Qelu_Base64Free; a non-positive
    // length encodes nothing.
    return heapText(base64::encode(data, length > 0 ? static_cast<std::size_t>(length) : 0));
}

char* Qelu_Base64Decode(const char* text, int length, int* outLength)
{
    // *outLength receives the decoded size, which counts any zero bytes inside the result.
    const std::string bytes = base64::decode(text, length > 0 ? static_cast<std::size_t>(length) : 0);
    if (outLength) {
        *outLength = static_cast<int>(bytes.size());
    }
    return heapText(bytes);
}

void Qelu_Base64Free(char* text) { delete[] text; }

} // extern "C"
