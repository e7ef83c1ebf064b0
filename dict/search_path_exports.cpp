// The search-path and dictionary-definition exports: NlpSetSearchPath,
// NlpQrySearchPath and NlpSetDictDef. Session open sets the path from
// "DICTPATH" and the 11 default definitions through them; dictionary opening
// and discovery read them.
#include "base/error.h"
#include "base/session.h"
#include "dict/dictionary.h"

using nlp::NlpSession;

extern "C" NLP_API uint16_t NlpSetSearchPath(uint16_t handle, const char* path) {
    return nlp::GuardCall([&]() -> uint16_t {
        NlpSession* session = nlp::SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        // A null path empties the stored string in place and keeps its buffer; a session that has
        // none keeps its null pointer.
        if (path == nullptr) {
            if (session->searchPath != nullptr) session->searchPath[0] = '\0';
            return NLP_RC_OK;
        }
        return nlp::DicSetDefString(&session->searchPath, &session->searchPathCapacity, path);
    });
}

// The caller gets the session's own pointer, not a copy: it is null while no path is stored, and a
// later NlpSetSearchPath with null empties the text it points to.
extern "C" NLP_API uint16_t NlpQrySearchPath(uint16_t handle, char** path) {
    return nlp::GuardCall([&]() -> uint16_t {
        NlpSession* session = nlp::SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        if (path == nullptr) return NLP_RC_NULL_ARG;
        *path = session->searchPath;
        return NLP_RC_OK;
    });
}

extern "C" NLP_API uint16_t NlpSetDictDef(uint16_t handle, const char* const extensions[11]) {
    return nlp::GuardCall([&]() -> uint16_t {
        NlpSession* session = nlp::SesLookup(handle);
        if (session == nullptr) return NLP_RC_BAD_SESSION;
        if (extensions == nullptr) return NLP_RC_NULL_ARG;
        // A null extension in row 0 marks a table not yet set up, so the rows are reset before any
        // is filled.
        if (session->dictDefs[0].extension == nullptr) nlp::DicResetDefRows(session->dictDefs);
        for (int row = 0; row < nlp::kDictDefRows; ++row) {
            // A null element leaves its row as it is, so a caller can change single definitions.
            if (extensions[row] == nullptr) continue;
            nlp::DictDefEntry& entry = session->dictDefs[row];
            uint16_t status = nlp::DicSetDefString(&entry.extension, &entry.capacity, extensions[row]);
            // The rows before a failing one keep their new values: a failure at row 4 leaves rows
            // 0 to 3 changed.
            if (status != NLP_RC_OK) return status;
        }
        return NLP_RC_OK;
    });
}
