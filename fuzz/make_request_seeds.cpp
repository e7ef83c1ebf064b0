// Writes the seed corpus of the request fuzz target (request_fuzz.cpp): runs
// of steps in the layout of request_input.h that reach each family of
// requests (tokenisation with texts across segments, word operations, user
// dictionaries, accessors with forged ids, odd requests and exports).
//
//   request_seed_corpus DIRECTORY
#include <algorithm>
#include <string>
#include <vector>

#include "fuzz/request_input.h"
#include "fuzz/seed_files.h"

using nlp::fuzz::Writer;

namespace {

// A tokenisation step: function index (0x101, 0x102, 0x103), code-page and
// language indexes of request_fuzz.cpp's tables, flags, output size,
// dictionary list kind, segments.
void Tokenise(Writer& w, uint8_t function, uint8_t codePage, uint8_t language, uint8_t flags, uint16_t output,
              const std::vector<std::string>& segments) {
    w.Byte(nlp::fuzz::kStepTokenise).Byte(function).Byte(codePage).Byte(language).Byte(flags).U16(output).Byte(1);
    w.Byte(static_cast<uint8_t>(segments.size()));
    for (const std::string& segment : segments) w.Byte(1).Text(segment);
}

// A word step: function index of kWordFunctions, the words.
void Word(Writer& w, uint8_t function, const std::vector<std::string>& words, uint8_t form = 1) {
    w.Byte(nlp::fuzz::kStepWord).Byte(function).Byte(0).Byte(0).Byte(form).Byte(0).Byte(0).Byte(0).Byte(0).Byte(2);
    w.U16(512).Byte(1).Byte(static_cast<uint8_t>(words.size()));
    for (const std::string& word : words) w.Text(word).Byte(0);
}

// Every accessor on each id, two ids to a step (a step makes at most 31 calls).
void Accessors(Writer& w, const std::vector<uint16_t>& ids) {
    for (size_t i = 0; i < ids.size(); i += 2) {
        const size_t n = std::min<size_t>(2, ids.size() - i);
        w.Byte(nlp::fuzz::kStepAccessors).Byte(static_cast<uint8_t>(n * 15));
        for (size_t k = i; k < i + n; ++k) {
            for (uint8_t accessor = 0; accessor < 15; ++accessor) w.Byte(accessor).U16(ids[k]).U16(255);
        }
    }
}

std::vector<std::vector<uint8_t>> Seeds() {
    std::vector<std::vector<uint8_t>> seeds;
    {
        Writer w;  // texts that run on across segments, then forged ids
        Tokenise(w, 2, 0, 0, 1, 4096, {"a.", ".x"});
        Tokenise(w, 2, 0, 0, 0, 4096, {"then-", "-x"});
        Accessors(w, {2, 44, 64, 66, 84, 92, 100, 0xFFFF});
        seeds.push_back(w.bytes());
    }
    {
        Writer w;  // a lead byte at the end of a segment
        Tokenise(w, 1, 5, 0, 0, 2048, {"x !\xb0", "\xa1" "and"});
        Tokenise(w, 2, 9, 0, 0, 2048, {std::string("\0a\0.\0 ", 6), std::string("\0b", 2)});
        seeds.push_back(w.bytes());
    }
    {
        Writer w;  // sentences, abbreviations, small areas and continuation
        Tokenise(w, 1, 0, 0, 1 | 4, 160, {"Mr. Smith can", "'t go. He said \"no\" 12.5 x-", "ray. Dr. No!"});
        Tokenise(w, 1, 0, 0, 2 | 4, 160, {"Mr. Smith can", "'t go. He said \"no\" 12.5 x-", "ray. Dr. No!"});
        Tokenise(w, 2, 2, 4, 0, 8000, {"12/31/1999 10:30 $5.00 1st XIV (555) 123-4567 l'homme and/or"});
        seeds.push_back(w.bytes());
    }
    {
        Writer w;  // the word operations on the compiled dictionary
        Word(w, 0, {"cat", "dgo", "Paris", "can't"});
        Word(w, 1, {"dgo"});
        Word(w, 2, {"football"});
        Word(w, 3, {"foot-", "ball"});
        Word(w, 4, {"football"});
        Word(w, 5, {"new", "york"});
        Word(w, 6, {"hous"});
        Word(w, 0, {"cat dog"}, 0);
        seeds.push_back(w.bytes());
    }
    {
        Writer w;  // user dictionaries: create, create again, open, close
        w.Byte(nlp::fuzz::kStepUser).Byte(0).Byte(0).Byte(0).U16(32).Byte(0);
        w.Byte(nlp::fuzz::kStepUser).Byte(0).Byte(0).Byte(0).U16(32).Byte(0);
        w.Byte(nlp::fuzz::kStepUser).Byte(1).Byte(1).Byte(0).U16(32).Byte(0);
        w.Byte(nlp::fuzz::kStepUser).Byte(0).Byte(2).Byte(8).U16(32).Byte(0);
        Word(w, 0, {"cat"});
        w.Byte(nlp::fuzz::kStepUser).Byte(2).Byte(0).Byte(0).U16(32).Byte(0);
        w.Byte(nlp::fuzz::kStepUser).Byte(3).Byte(0).Byte(0).U16(32).Byte(1);
        seeds.push_back(w.bytes());
    }
    {
        Writer w;  // requests of other codes, then the other exports
        for (uint16_t function = 0; function < 29; ++function) {
            w.Byte(nlp::fuzz::kStepRaw).U16(function);
            for (int i = 0; i < 24; ++i) w.Byte(static_cast<uint8_t>(i * 7 + function));
            w.Byte(1).Byte(3).Text("ab").U16(64).Byte(1).Text("word").Byte(0);
        }
        for (uint8_t which = 0; which < 10; ++which) w.Byte(nlp::fuzz::kStepExports).Byte(which).U16(40).U16(7);
        w.Byte(nlp::fuzz::kStepSession);
        Tokenise(w, 0, 0, 0, 0, 1024, {"one two"});
        seeds.push_back(w.bytes());
    }
    return seeds;
}

}  // namespace

int main(int argc, char** argv) { return nlp::fuzz::WriteSeedFiles(argc, argv, Seeds(), ""); }
