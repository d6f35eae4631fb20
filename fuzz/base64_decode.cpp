// Arbitrary text through the Base64 decoder and back through the encoder.
#include "QeluDll.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int n = -1;
    char* decoded = Qelu_Base64Decode(reinterpret_cast<const char*>(data), static_cast<int>(size), &n);
    if (!decoded || n < 0 || static_cast<size_t>(n) > size || decoded[n] != '\0') {
        __builtin_trap();
    }
    // Whatever was decoded encodes and decodes back to the same bytes.
    char* encoded = Qelu_Base64Encode(decoded, n);
    int m = -1;
    char* again = Qelu_Base64Decode(encoded, static_cast<int>(std::strlen(encoded)), &m);
    if (m != n || std::memcmp(again, decoded, static_cast<size_t>(n)) != 0) {
        __builtin_trap();
    }
    Qelu_Base64Free(again);
    Qelu_Base64Free(encoded);
    Qelu_Base64Free(decoded);
    return 0;
}
