// libFuzzer target: opens arbitrary bytes as a text word list through
// NlpEntry (the import of addenda/add_import.cpp, format in
// addenda/add_text_list.h), lists, verifies and fetches its words, saves it
// as a text list and as a binary file, and imports the saved text list
// again: saving that one must give the same bytes. A first byte from 0x80
// up puts a valid header line before the rest, so that the body is reached. Built
// with NLP_FUZZ (clang, ASan and UBSan); scripts/test-all.sh runs it on the
// seeds fuzz/make_text_list_seeds.cpp writes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "nlp.h"
#include "platform/file_replace.h"

namespace {

const std::string& Directory() {
    static const std::string directory = [] {
        std::string d = "/tmp/nlp-text-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(d + "/tmp");
        setenv("TMPDIR", (d + "/tmp").c_str(), 1);
        nlp::platform::SkipSyncForTest(true);
        return d;
    }();
    return directory;
}

NlpRequest Request(uint16_t function, uint16_t session) {
    NlpRequest request;
    std::memset(&request, 0, sizeof request);
    request.function = function;
    request.handle = session;
    request.codePage = 850;
    request.saveOption3 = 0xFFFF;
    return request;
}

uint16_t Open(uint16_t session, const std::string& path, uint8_t* handle) {
    NlpRequest request = Request(NLP_FN_OPEN_DICT, session);
    uint8_t output[32] = {};
    request.fileName = path.c_str();
    request.output = output;
    request.outputSize = sizeof output;
    NlpEntry(&request);
    *handle = output[0];
    return request.status;
}

uint16_t Save(uint16_t session, uint8_t handle, const std::string& path, uint16_t column) {
    NlpRequest request = Request(NLP_FN_SAVE_USER_DICT, session);
    request.dictCount = 1;
    request.dicts[0] = handle;
    request.fileName = path.c_str();
    request.saveOption1 = column;
    NlpEntry(&request);
    return request.status;
}

// Lists every word, and verifies and fetches the first few.
void Use(uint16_t session, uint8_t handle) {
    std::vector<uint8_t> buffer(4096);
    NlpRequest list = Request(NLP_FN_LIST_USER_WORDS, session);
    list.dictCount = 1;
    list.dicts[0] = handle;
    list.output = buffer.data();
    list.outputSize = static_cast<uint32_t>(buffer.size());
    NlpEntry(&list);
    size_t at = 0;
    std::vector<uint8_t> answer(2048);
    for (uint32_t i = 0; i < list.count && i < 8 && at + 3 <= list.outputUsed; ++i) {
        NlpWordRecord record{};
        record.text = reinterpret_cast<const char*>(buffer.data() + at + 3);
        record.length = buffer[at + 2];
        at += 3u + buffer[at + 2];
        for (uint16_t function : {NLP_FN_VERIFY, NLP_FN_GET_STORED_DATA}) {
            NlpRequest request = Request(function, session);
            request.inputForm = NLP_FORM_WORD_LIST;
            request.words = &record;
            request.wordCount = 1;
            request.verifySwitch = 1;
            request.fetchOption = static_cast<uint8_t>(i % 2);
            request.dictCount = 1;
            request.dicts[0] = handle;
            request.output = answer.data();
            request.outputSize = static_cast<uint32_t>(answer.size());
            NlpEntry(&request);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& directory = Directory();
    const std::string input = directory + "/input.add";
    const std::string first = directory + "/first.add";
    const std::string second = directory + "/second.add";
    std::string bytes;
    if (size > 0 && data[0] >= 0x80) bytes = "QAV v1.0 t4-us english\n";
    bytes.append(reinterpret_cast<const char*>(data), size);
    if (std::FILE* file = std::fopen(input.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    } else {
        return 0;
    }

    // One session for every input; each input closes what it opened.
    static const uint16_t session = [] {
        NlpRequest open = Request(NLP_FN_OPEN_SESSION, 0);
        NlpEntry(&open);
        return open.status == NLP_RC_OK ? open.handle : uint16_t{0};
    }();
    if (session == 0) return 0;
    auto close = [&](uint8_t handle) {
        if (handle == 0) return;
        NlpRequest request = Request(NLP_FN_CLOSE_DICT, session);
        request.dictCount = 1;
        request.dicts[0] = handle;
        NlpEntry(&request);
    };
    uint8_t handle = 0;
    const uint16_t opened = Open(session, input, &handle);
    if (opened == NLP_RC_OK || opened == NLP_RC_PARTIAL || opened == NLP_RC_DUPLICATE) {
        Use(session, handle);
        Save(session, handle, directory + "/copy.adb", 1);
        if (Save(session, handle, first, 2) == NLP_RC_OK) {
            uint8_t again = 0;
            const uint16_t reopened = Open(session, first, &again);
            if (reopened != NLP_RC_OK && reopened != NLP_RC_PARTIAL && reopened != NLP_RC_DUPLICATE) std::abort();
            if (Save(session, again, second, 2) != NLP_RC_OK) std::abort();
            std::vector<uint8_t> a;
            std::vector<uint8_t> b;
            nlp::platform::ReadWholeFile(first.c_str(), &a);
            nlp::platform::ReadWholeFile(second.c_str(), &b);
            if (a != b) std::abort();  // a saved list reads back as it was saved
            close(again);
        }
        close(handle);
    }
    return 0;
}
