// The built-in dictionary file-name table handed out at session open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tables/dict_file_names.h"

namespace nlp::test {
namespace {

// File kind of each extension in the table.
int KindOfExtension(const std::string& name) {
    // A name without a dot makes rfind return npos, and npos + 1 wraps to 0, so the whole name is
    // then taken as the extension.
    std::string ext = name.substr(name.rfind('.') + 1);
    if (ext == "dic") return 0;
    if (ext == "med") return 1;
    if (ext == "cpt" || ext == "leg") return 2;
    if (ext == "stw") return 5;
    if (ext == "stb") return 9;
    if (ext == "abr") return 10;
    if (ext == "abb") return 11;
    // Lies outside the kinds returned above, so an extension not listed there shows up as a
    // mismatch with the row's kind.
    return -1;
}

TEST(DictFileTable, RowsAreNulPaddedNamesWithTheKindOfTheirExtension) {
    for (const NlpDictFileEntry& row : kDictFileTable) {
        // strnlen never reads beyond the field, even when the name has no terminator.
        size_t length = strnlen(row.name, sizeof row.name);
        // A length equal to the field size would mean no terminator. The lines below use the name
        // as a C string, so the test must stop in that case.
        ASSERT_LT(length, sizeof row.name);
        for (size_t i = length; i < sizeof row.name; ++i) EXPECT_EQ(row.name[i], '\0') << row.name;
        EXPECT_EQ(row.kind, KindOfExtension(row.name)) << row.name;
    }
}

// The table as groups of names sharing a language id, in table order.
struct Group {
    uint16_t languageId{};
    const char* names{};   // blank-separated
};
// File names repeat across groups: francais.dic appears under 7011, 7012 and 7029, so a name alone
// does not identify a row. The order of the groups and of the names inside them has to match the
// table.
const Group kGroups[] = {
    {2168, "afrikaan.dic afrikaan.stb afrikaan.stw"},
    {5991, "aus.dic aus.stb aus.stw aus.abb aus.abr"},
    {16072, "brasil.dic brasil.stb brasil.stw"},
    {7013, "canadien.dic canadien.stb canadien.stw canadien.abb canadien.abr"},
    {3820, "catala.dic catala.stb catala.stw"},
    {4365, "czech.dic czech.stb czech.stw czech.abb czech.abr"},
    {4714, "dansk.dic dansk.stb dansk.stw dansk.abb dansk.abr"},
    {4841, "deutsch.dic deutsch2.dic deutsch.stb deutsch.stw deutsch.abb deutsch.abr"},
    {4839, "dschweiz.dic dschweiz.stb dschweiz.stw dschweiz.abb dschweiz.abr"},
    {4029, "ruxchs.dic"}, {4030, "ruxcht.dic"}, {10564, "ruxjpn.dic"}, {11438, "ruxkor.dic"},
    {6156, "espana.dic espana.stb espana.stw espana.abb espana.abr"},
    {7011, "francais.dic francais.stb francais.stw francais.abb francais.abr"},
    {7012, "francais.dic francais.stb francais.stw francais.abb francais.abr"},
    {7029, "francais.dic francais.stb francais.stw francais.abb francais.abr"},
    {8422, "hebrew.dic"},
    {5942, "hellas.dic hellas.stb hellas.stw hellas.abb hellas.abr"},
    {9752, "islensk.dic islensk.stb islensk.stw"},
    {9771, "italiano.dic italiano.stb italiano.stw italiano.abb italiano.abr"},
    {9789, "italiano.dic italiano.stb italiano.stw italiano.abb italiano.abr"},
    {8914, "magyar.dic magyar.stb magyar.stw magyar.abb magyar.abr"},
    {14034, "nederlnd.dic nederlnd.stb nederlnd.stw nederlnd.abb nederlnd.abr nedplus.dic aktueel.dic"},
    {14032, "nederlnd.dic nederlnd.stb nederlnd.stw nederlnd.abb nederlnd.abr nedplus.dic"},
    {14138, "norbok.dic norbok.stb norbok.stw norbok.abb norbok.abr nornyn.dic nornyn.stb nornyn.stw"},
    {14122, "norbok.dic norbok.stb norbok.stw norbok.abb norbok.abr"},
    {14134, "nornyn.dic nornyn.stb nornyn.stw"},
    {15840, "polska.dic polska.stb polska.stw polska.abb polska.abr"},
    {16077, "portugal.dic portugal.stb portugal.stw"},
    {17919, "russian.dic russian.stb russian.stw russian.abb russian.abr"},
    {6754, "suomi.dic suomi.stb suomi.stw suomi.abb suomi.abr"},
    {18835, "svensk.dic svensk.stb svensk.stw svensk.abb svensk.abr"},
    {19621, "turkiye.dic turkiye.stb turkiye.stw turkiye.abb turkiye.abr"},
    {5997, "uk.dic uk.stb uk.stw uk.abb uk.abr"},
    {6011, "us.dic us.cpt us.leg us.med us.stb us.stw us.abb us.abr"},
};

TEST(DictFileTable, EveryRowInTableOrder) {
    size_t index = 0;
    for (const Group& group : kGroups) {
        std::string names = group.names;
        size_t from = 0;
        while (from < names.size()) {
            size_t to = names.find(' ', from);
            // The last name has no blank after it and runs to the end of the string; from then
            // becomes size + 1, which ends the loop.
            if (to == std::string::npos) to = names.size();
            // Checked before the row is read, so surplus names in the groups fail the test instead
            // of indexing past the table.
            ASSERT_LT(index, static_cast<size_t>(NLP_DICT_FILE_ROWS));
            const NlpDictFileEntry& row = kDictFileTable[index];
            uint16_t languageId = row.languageId;  // packed field: read into an aligned local
            EXPECT_EQ(std::string(row.name), names.substr(from, to - from)) << "row " << index;
            EXPECT_EQ(languageId, group.languageId) << "row " << index;
            ++index;
            from = to + 1;
        }
    }
    // Catches the opposite case, table rows that no group accounts for.
    EXPECT_EQ(index, static_cast<size_t>(NLP_DICT_FILE_ROWS));
}

}  // namespace
}  // namespace nlp::test
