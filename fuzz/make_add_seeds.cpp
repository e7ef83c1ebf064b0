// Writes the seed corpus of add_open_fuzz into the directory given: user
// dictionaries made by the library itself (an empty one, one of several
// levels with long records and free pages, a packed one, one whose header
// continues in chained pages).
#include <cstdio>
#include <string>
#include <vector>

#include "addenda/add_btree.h"
#include "addenda/add_store.h"
#include "addenda/add_tree.h"

namespace {

// Creates one dictionary through the library, then inserts and deletes words in it; with a count
// of 0 it is closed just as created. A failed creation goes straight to freeing the list, and the
// caller is not told.
void Make(const std::string& path, nlp::AddendaCreateParams params, int words, size_t dataLength) {
    nlp::AddendaFileList* list = nullptr;
    nlp::AddInitFileList(&list);
    uint32_t id = 0;
    // Clears what an earlier run left under this name, so creation starts without an old file.
    std::remove(path.c_str());
    if (nlp::AddCreateFile(list, path.c_str(), 0, nlp::kAddModeWriteBack, params, &id) == nlp::ADD_RC_OK) {
        nlp::AddendaFileNode* node = nlp::AddFindFileNode(nullptr, id, list->first);
        for (int i = 0; i < words; ++i) {
            // 7919 shares no factor with 1000, so numbers stay distinct for up to 1000 words yet
            // arrive out of order: 0, 919, 838, 757.
            std::string word = "word" + std::to_string(i * 7919 % 1000);
            // A key is a length byte followed by the letters: 7, then "word919".
            std::vector<uint8_t> key(1, static_cast<uint8_t>(word.size()));
            key.insert(key.end(), word.begin(), word.end());
            // Record sizes cycle through five steps of 400 bytes; a dataLength of 200 gives 200 to
            // 1800.
            std::vector<uint8_t> data(dataLength + static_cast<size_t>(i % 5) * 400, static_cast<uint8_t>('a' + i % 20));
            nlp::AddInsertWord(*node, key.data(), data.data(), data.size(), nullptr, list->work);
            // Every third step removes the word inserted just before it: i = 3 deletes word838,
            // added at i = 2.
            if (i % 3 == 0 && i > 0) {
                std::string gone = "word" + std::to_string((i - 1) * 7919 % 1000);
                std::vector<uint8_t> goneKey(1, static_cast<uint8_t>(gone.size()));
                goneKey.insert(goneKey.end(), gone.begin(), gone.end());
                nlp::AddDeleteWord(*node, goneKey.data(), list->work);
            }
        }
        nlp::AddCloseFile(list, id);
    }
    nlp::AddFreeFileList(list);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s directory\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    nlp::AddendaCreateParams plain{};
    plain.kind = 8;
    plain.codePage = 850;
    plain.languageId = 6011;
    Make(dir + "/empty.adb", plain, 0, 0);
    Make(dir + "/levels.adb", plain, 60, 200);
    uint8_t table[30];
    // Thirty consecutive codes from 'a' run past 'z' to '~'.
    for (int i = 0; i < 30; ++i) table[i] = static_cast<uint8_t>('a' + i);
    nlp::AddendaCreateParams packed = plain;
    packed.compression = table;
    packed.compressionLength = 30;
    Make(dir + "/packed.adb", packed, 20, 100);
    std::vector<uint8_t> opaque(1500, 1);
    nlp::AddendaCreateParams continued = plain;
    // Only the pointer is stored here, so the vector must outlive the call to Make.
    continued.opaque = opaque.data();
    continued.opaqueLength = static_cast<uint16_t>(opaque.size());
    continued.text = "seed";
    const uint8_t rules[] = {'/', 'a', 'b', '/', 'c', '/', '/', 0xFF, 'x', '/', 'y', '/', '2'};
    continued.rules = rules;
    // The rules carry no terminating zero, so their length, 13 bytes, goes with them.
    continued.rulesLength = sizeof rules;
    Make(dir + "/continued.adb", continued, 8, 30);
    return 0;
}
