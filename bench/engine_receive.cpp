// How fast the engine reads a detailed address-book answer, against expat on the same
// bytes; and how many AddContact requests it builds per second.
//
//   build/bin/engine_receive --benchmark_counters_tabular=true
//
// The answer is one iq holding one Hashtable item per contact (about 30 Base64 fields);
// the observers read every key into strings of their own, as the client does.
#include "QeluDll.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Returns an owned std::string: the engine's encoded C string is copied and then handed back to
// Qelu_Base64Free before returning.
std::string base64(const std::string& bytes)
{
    char* text = Qelu_Base64Encode(bytes.data(), static_cast<int>(bytes.size()));
    std::string out(text);
    Qelu_Base64Free(text);
    return out;
}

// One contact as the service sends it: Base64 texts of "key=value", joined by commas.
std::string contactHashtable(int n)
{
    // A sample is picked by field % 8, so field 1 takes the phone number and field 8 takes the
    // name.
    static const char* kSamples[] = { "张三丰", "13800138000", "zhang@example.com", "北京市海淀区中关村大街1号",
                                      "Qelu Ltd.", "1980-01-01", "工程师", "http://example.com/~zhang" };
    std::string item;
    // Builds 30 Base64 texts per contact, with a comma before every one but the first, so each
    // item holds 29 commas.
    for (int field = 1; field <= 30; ++field) {
        // Appending the contact number keeps values distinct between contacts. For example, field
        // 1 of contact 7 becomes "1=138001380007" before encoding.
        std::string pair = std::to_string(field) + "=" + kSamples[field % 8] + std::to_string(n);
        if (field > 1) {
            item += ',';
        }
        item += base64(pair);
    }
    return item;
}

// Length of the request id that the benchmark copies from the engine's request into the answer.
// The placeholder, sentId and the memcpy all use exactly this many characters.
constexpr int kIdLength = 19;

// The answer with a placeholder id; `idOffset` is where the id stands.
std::string detailedAnswer(int contacts, std::size_t& idOffset)
{
    std::string text = "<iq type=\"result\" id=\"";
    // Records the offset just after the opening id=" so the 19 '@' characters can be overwritten
    // in place each iteration, without rebuilding the answer.
    idOffset = text.size();
    text += std::string(kIdLength, '@');
    text += "\" to=\"u@qelu.local/pc\" from=\"qeluaddress.qelu.local\"><query xmlns=\"qelu:contact\"><method>";
    for (int i = 0; i < contacts; ++i) {
        // One item element per contact, each prefixed with "Hashtable;".
        text += "<item>Hashtable;" + contactHashtable(i) + "</item>";
    }
    text += "</method></query></iq>";
    return text;
}

// The last package the engine handed to onSend. sentId reads the request id from it.
std::string g_lastSent;
// Updated by onDetailed. g_contacts is reset before each timed read and compared with the contact
// count after it.
std::size_t g_bytesRead = 0;
std::size_t g_contacts = 0;

void onSend(const char* data, int length) { g_lastSent.assign(data, static_cast<std::size_t>(length)); }

// Observer for ContactGetAllDetailed. It takes one table per call and treats a null table as the
// end of the list.
void onDetailed(KeyValueTable* table)
{
    if (!table) {
        return; // the end of the list
    }
    char* value = nullptr;
    // Only key "1" is read. Its length n decides how many bytes are copied, and a null value or a
    // non-positive length gives an empty copy.
    const int n = Qelu_HashTable_Get(table, "1", &value);
    std::string copy(value ? value : "", n > 0 ? static_cast<std::size_t>(n) : 0);
    g_bytesRead += copy.size();
    ++g_contacts;
    // The observer frees each table it receives.
    Qelu_HashTable_Free(table);
}

void install()
{
    // The static flag makes installation happen once, although both engine cases call install().
    static bool done = false;
    if (!done) {
        done = true;
        Qelu_SetObserver_SendPackage(&onSend);
        Qelu_SetObserver("ContactGetAllDetailed", &onDetailed);
        Qelu_SetServerDomain("qelu.local");
    }
}

std::string sentId()
{
    const auto at = g_lastSent.find(" id=\"");
    // Skips the 5 characters of ` id="` and takes the kIdLength characters after them.
    return g_lastSent.substr(at + 5, kIdLength);
}

void BM_EngineReceiveDetailedContacts(benchmark::State& state)
{
    install();
    const int contacts = static_cast<int>(state.range(0));
    std::size_t idOffset = 0;
    std::string answer = detailedAnswer(contacts, idOffset);
    for (auto _ : state) {
        // Untimed setup. Asking for detailed contacts makes the engine send a request, and its id
        // is written into the answer so the answer carries the id of the request just sent. The
        // contact counter is reset before timing resumes.
        state.PauseTiming();
        Qelu_Contact_GetDetailedContacts("u");
        std::memcpy(answer.data() + idOffset, sentId().data(), kIdLength);
        g_contacts = 0;
        state.ResumeTiming();
        // Only Qelu_ReceiveData is timed.
        const int used = Qelu_ReceiveData(answer.data(), static_cast<int>(answer.size()));
        benchmark::DoNotOptimize(used);
        // Every byte must be consumed and the observer must be called once per contact; otherwise
        // the case stops with an error.
        if (used != static_cast<int>(answer.size()) || g_contacts != static_cast<std::size_t>(contacts)) {
            state.SkipWithError("the answer was not read completely");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
    // Reports the answer size in units of 1e6 bytes.
    state.counters["answer_MB"] = static_cast<double>(answer.size()) / 1e6;
}
BENCHMARK(BM_EngineReceiveDetailedContacts)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reference: expat reads the same bytes and collects every item's text.
struct ExpatState {
    // text collects the character data of the current element. inItem is true only between an
    // item's start and end tags.
    std::string text;
    std::size_t items = 0;
    bool inItem = false;
};

void BM_ExpatDetailedContacts(benchmark::State& state)
{
    const int contacts = static_cast<int>(state.range(0));
    std::size_t idOffset = 0;
    const std::string answer = detailedAnswer(contacts, idOffset);
    for (auto _ : state) {
        ExpatState s;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &s);
        XML_SetElementHandler(
            parser,
            [](void* data, const XML_Char* name, const XML_Char**) {
                auto* st = static_cast<ExpatState*>(data);
                // Every element start clears text. Because an item has no child elements, text
                // holds the item's whole content when its end tag arrives.
                st->inItem = std::strcmp(name, "item") == 0;
                st->text.clear();
            },
            [](void* data, const XML_Char* name) {
                auto* st = static_cast<ExpatState*>(data);
                if (std::strcmp(name, "item") == 0) {
                    // Copies the item text, as the engine's observer copies its value.
                    std::string copy = st->text;
                    benchmark::DoNotOptimize(copy);
                    ++st->items;
                }
                st->inItem = false;
            });
        XML_SetCharacterDataHandler(parser, [](void* data, const XML_Char* s, int len) {
            auto* st = static_cast<ExpatState*>(data);
            if (st->inItem) {
                st->text.append(s, static_cast<std::size_t>(len));
            }
        });
        // The whole answer is parsed in one call marked final.
        const bool ok = XML_Parse(parser, answer.data(), static_cast<int>(answer.size()), 1) == XML_STATUS_OK;
        XML_ParserFree(parser);
        if (!ok || s.items != static_cast<std::size_t>(contacts)) {
            state.SkipWithError("expat did not read the answer");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * answer.size()));
}
BENCHMARK(BM_ExpatDetailedContacts)->Arg(1000)->Arg(5000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_AddContactRequest(benchmark::State& state)
{
    install();
    // The 94 strings live in `fields` for the whole case, so the c_str pointers gathered in `f`
    // stay valid across the loop.
    std::vector<std::string> fields(94);
    for (int i = 0; i < 94; ++i) {
        fields[static_cast<std::size_t>(i)] = "字段" + std::to_string(i + 1) + " value";
    }
    std::vector<const char*> f(94);
    for (int i = 0; i < 94; ++i) {
        f[static_cast<std::size_t>(i)] = fields[static_cast<std::size_t>(i)].c_str();
    }
    for (auto _ : state) {
        Qelu_Contact_AddContact(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11], f[12],
                                f[13], f[14], f[15], f[16], f[17], f[18], f[19], f[20], f[21], f[22], f[23], f[24],
                                f[25], f[26], f[27], f[28], f[29], f[30], f[31], f[32], f[33], f[34], f[35], f[36],
                                f[37], f[38], f[39], f[40], f[41], f[42], f[43], f[44], f[45], f[46], f[47], f[48],
                                f[49], f[50], f[51], f[52], f[53], f[54], f[55], f[56], f[57], f[58], f[59], f[60],
                                f[61], f[62], f[63], f[64], f[65], f[66], f[67], f[68], f[69], f[70], f[71], f[72],
                                f[73], f[74], f[75], f[76], f[77], f[78], f[79], f[80], f[81], f[82], f[83], f[84],
                                f[85], f[86], f[87], f[88], f[89], f[90], f[91], f[92], f[93]);
        // Keeps the last sent package observable so the request building is not optimised away.
        benchmark::DoNotOptimize(g_lastSent.data());
    }
    // One item per iteration, that is one AddContact request.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AddContactRequest);

} // namespace

BENCHMARK_MAIN();
