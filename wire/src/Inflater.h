#pragma once
// One raw inflate stream that lives as long as a connection's receiving side.

#include <cstddef>
#include <string>
#include <zlib.h>

namespace qelu {

class Inflater {
public:
    enum class Status {
        Ok, // took all the input, or filled the output
        StreamEnded,
        CorruptData,
    };
    struct Step {
        Status status;
        std::size_t consumed;
        std::size_t produced;
    };

    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Inflates from input into output, keeping partial codes for the next call.
    Step inflate(const char* input, std::size_t inputSize, char* output, std::size_t outputSize);
    // zlib's word on the last CorruptData, for error messages.
    std::string lastMessage() const;

private:
    z_stream m_stream {};
    int m_lastResult = Z_OK;
};

} // namespace qelu
