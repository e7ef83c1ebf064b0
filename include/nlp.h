/*
 * The public interface of the natural-language engine.
 *
 * A host opens a session with an NLP_FN_OPEN_SESSION request, submits work
 * through NlpEntry with an NlpRequest block, walks the token chains a request
 * leaves in its output buffer with the token accessors, and closes the
 * session with NLP_FN_CLOSE_SESSION. Every export but NlpEntry answers a
 * 16-bit status code (NLP_RC_*); NlpEntry leaves the status in the request.
 *
 * Layout: NlpRequest and NlpWordRecord are byte-packed. Every field that
 * holds a machine address is pointer-width; every other field has the width
 * given here, in the same order. On a 32-bit target the request is 311 bytes
 * and the word record 16, with the offsets noted beside each field.
 */
#ifndef NLP_H
#define NLP_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(NLP_BUILDING_LIBRARY)
#define NLP_API __attribute__((visibility("default")))
#else
#define NLP_API
#endif

/* ---- Status codes ------------------------------------------------------ */

#define NLP_RC_SWITCH_CHANGED          2
#define NLP_RC_NO_BUFFER               5
#define NLP_RC_BAD_FORMAT              9
#define NLP_RC_BAD_NAME               10
#define NLP_RC_BAD_DICT               11
#define NLP_RC_BAD_DICT_COUNT         12
#define NLP_RC_NO_WORDS               13
#define NLP_RC_BAD_INPUT_FORM         14
#define NLP_RC_BAD_SEGMENT            15
#define NLP_RC_NO_FIRST_TOKEN         17
#define NLP_RC_BAD_FUNCTION           19
#define NLP_RC_NOT_SUPPORTED          22
#define NLP_RC_NO_LAST_TOKEN          23
#define NLP_RC_NULL_ARG               25
#define NLP_RC_BAD_PROOF_LEVEL        26
#define NLP_RC_NO_CONTINUATION        27
#define NLP_RC_BAD_SESSION            28
#define NLP_RC_BAD_OPT_D2             29
#define NLP_RC_BAD_OPT_D4             30
#define NLP_RC_NO_TEXT                31
#define NLP_RC_BAD_OPT_D6             32
#define NLP_RC_BAD_OPT_D8             33
#define NLP_RC_BAD_OPT_D9             34
#define NLP_RC_BAD_TOKEN              35
#define NLP_RC_BAD_OPT_130            36
#define NLP_RC_PARTIAL                37
#define NLP_RC_BAD_OPT_DA             38
#define NLP_RC_WORD_ENGINE_WARNING    39  /* word-engine status 2 */
#define NLP_RC_VM_NO_CLASS            40
#define NLP_RC_PROOF_OPTIONS_DIFFER   41
#define NLP_RC_NOT_USER_DICT          42
#define NLP_RC_EXISTS                 43
#define NLP_RC_NO_WORD_LIST           44
#define NLP_RC_END                    45
#define NLP_RC_NO_PROPERTY            46
#define NLP_RC_LOAD_NO_MEMORY         47
#define NLP_RC_CREATE_FAILED          48
#define NLP_RC_NOT_ON_PATH            49
#define NLP_RC_CANNOT_OPEN            50
#define NLP_RC_WORD_ENGINE_REFUSED    51  /* word-engine status 1029 */
#define NLP_RC_CONT_OTHER_FUNCTION    53
#define NLP_RC_CONT_OTHER_FORM        54
#define NLP_RC_IO_ERROR               58
#define NLP_RC_NO_MEMORY              60
#define NLP_RC_NO_ENTRY               62
#define NLP_RC_NO_HANDLER             64
#define NLP_RC_NOTHING_FOUND          65
#define NLP_RC_NO_OUTPUT              69
#define NLP_RC_STEP_LIMIT             71
#define NLP_RC_OK                     73
#define NLP_RC_NO_MATCH               74
#define NLP_RC_FULL                   76
#define NLP_RC_SPELLING_CHANGED       81
#define NLP_RC_OPTION_CHANGED         83
#define NLP_RC_SPLIT_FAILED           84
#define NLP_RC_INTERNAL               86
#define NLP_RC_NOT_FOUND              87
#define NLP_RC_ZERO_SIZE              89
#define NLP_RC_NO_FREE_SLOT           90
#define NLP_RC_BUFFER_TOO_SMALL       93
#define NLP_RC_RESTRICTED             95
#define NLP_RC_DELIMITER              97
#define NLP_RC_NOT_DELIMITER          98
#define NLP_RC_DUPLICATE             100
#define NLP_RC_NO_DECOMPOSITION      104
#define NLP_RC_FILTERED_OUT          106
#define NLP_RC_INNER_SEPARATOR       108
#define NLP_RC_NOT_AVAILABLE         109
#define NLP_RC_BAD_VERSION           125
#define NLP_RC_PAIR_MISMATCH         127
#define NLP_RC_ANALYSIS_INCOMPLETE   128
#define NLP_RC_VM_NO_ENV             131
#define NLP_RC_NULL_PROPERTY         263

/* ---- Function codes (NlpRequest.function) ------------------------------ */

#define NLP_FN_VERIFY                0x001
#define NLP_FN_SUGGEST               0x002
#define NLP_FN_HYPHENATE             0x003
#define NLP_FN_DEHYPHENATE           0x004
#define NLP_FN_RELATED               0x005
#define NLP_FN_DECOMPOSE             0x008
#define NLP_FN_OPEN_DICT             0x009
#define NLP_FN_CLOSE_DICT            0x00A
#define NLP_FN_CREATE_USER_DICT      0x00B
#define NLP_FN_ADD_WORDS             0x00D
#define NLP_FN_LOOKUP                0x011
#define NLP_FN_WORD_INFO             0x012
#define NLP_FN_ADD_PAIRS             0x014
#define NLP_FN_DELETE_WORDS          0x015
#define NLP_FN_LIST_USER_WORDS       0x016
#define NLP_FN_SAVE_USER_DICT        0x017
#define NLP_FN_GET_STORED_DATA       0x018
#define NLP_FN_LOOKUP_INFO           0x019
#define NLP_FN_PHRASE_LOOKUP         0x01A
#define NLP_FN_TEXT_CONTINUE         0x100
#define NLP_FN_TOKENIZE              0x101
#define NLP_FN_TOKENIZE_WORDS        0x102
#define NLP_FN_TOKENIZE_FULL         0x103
#define NLP_FN_OPEN_SESSION          0x200
#define NLP_FN_CLOSE_SESSION         0x201
#define NLP_FN_PROOF                 0x300
#define NLP_FN_PROOF_EXTENDED        0x301
#define NLP_FN_SUGGEST_EX            0x400

/* Input forms (NlpRequest.inputForm). */
#define NLP_FORM_TEXT                0
#define NLP_FORM_WORD_LIST           1

/* The code page number of UCS-2 callers (NlpRequest.codePage). */
#define NLP_CCSID_UCS2               13488

/* Rows of the built-in dictionary file-name table handed out at open. */
#define NLP_DICT_FILE_ROWS           158

/* ---- Records ----------------------------------------------------------- */

#pragma pack(push, 1)

/* One word of a word list, or one segment of tokenisation input. */
typedef struct NlpWordRecord {
    const char *text;          /* 0: the word's text, in the caller's memory */
    void *data;                /* 4: per-word data of user-dictionary additions, 0 = none */
    uint16_t length;           /* 8: length of the text in bytes */
    uint16_t status;           /* 10: per-word status (NLP_RC_*) */
    uint8_t kind;              /* 12: done flag of word operations; segment kind of tokenisation input */
    uint8_t groupFlags;        /* 13: 0x80 the next record continues this word; group and abbreviation marks */
    uint8_t following;         /* 14: the character that follows the word in the running text */
    uint8_t reserved;          /* 15: 0 */
} NlpWordRecord;

/* The request block of NlpEntry. The caller owns it and reuses it from call
 * to call; a continuation call comes with the contents of the call it
 * continues. Reserved bytes are not interpreted. */
typedef struct NlpRequest {
    uint8_t reserved00[8];             /* 0x00 */
    void *javaVm;                      /* 0x08: the host's Java virtual machine (invocation interface) */
    uint8_t reserved0C[12];            /* 0x0C */
    const uint8_t *valueFilter;        /* 0x18: 4-byte values ended by an all-zero entry, 0 = none */
    NlpWordRecord *words;              /* 0x1C: the caller's word records */
    NlpWordRecord *contRecord;         /* 0x20: out: the word record at which the results stop */
    const uint8_t *pairList2;          /* 0x24: second pair list (add pairs) */
    const char *secondForm;            /* 0x28: second form of the word, 0 = none */
    const char *fileName;              /* 0x2C: NUL-terminated file name */
    const void *fileTable;             /* 0x30: out: the built-in dictionary file-name table */
    const char *contText;              /* 0x34: out: the place in the caller's text at which results stop */
    uint8_t *output;                   /* 0x38: the caller's output buffer */
    const uint8_t *pairList1;          /* 0x3C: first pair list (add pairs) */
    uint8_t reserved40[4];             /* 0x40 */
    uint32_t chainHandle;              /* 0x44: out: chain id << 16 | session handle, or 0 */
    uint32_t count;                    /* 0x48: out: records written; tokenisation: steps done */
    uint32_t stepLimit;                /* 0x4C: tokenisation step limit, 0 = none */
    uint16_t handle;                   /* 0x50: session handle */
    uint16_t chainId;                  /* 0x52: out: token id of the chain's first token, or 0 */
    uint32_t outputSize;               /* 0x54: size of the output buffer in bytes */
    uint32_t outputUsed;               /* 0x58: out: bytes of the output buffer used */
    uint32_t errorLine;                /* 0x5C: out: source line of the session's error location */
    uint8_t reserved60[4];             /* 0x60 */
    uint16_t abbrevCheck;              /* 0x64: abbreviation-check switch of tokenisation */
    uint16_t saveOption1;              /* 0x66 */
    uint16_t saveOption2;              /* 0x68 */
    uint16_t saveOption3;              /* 0x6A: the session open sets it to 0xFFFF */
    uint16_t secondFormLength;         /* 0x6C */
    uint8_t reserved6E[2];             /* 0x6E */
    uint16_t hyphenPosition;           /* 0x70: 1-based, 0 = none */
    uint16_t addWordsParam;            /* 0x72 */
    uint16_t dictCount;                /* 0x74: number of handles in dicts */
    uint16_t suggestOptions;           /* 0x76: option word of NLP_FN_SUGGEST_EX */
    uint16_t wordCount;                /* 0x78: number of records at words */
    uint16_t function;                 /* 0x7A: NLP_FN_* */
    uint8_t reserved7C[2];             /* 0x7C */
    uint16_t languageId;               /* 0x7E */
    uint16_t cellFilter;               /* 0x80 */
    uint16_t ruleSetFilter;            /* 0x82 */
    uint16_t codePage;                 /* 0x84: the caller's code page; 13488 = UCS-2 */
    uint16_t hyphenParam;              /* 0x86 */
    uint16_t status;                   /* 0x88: out: NLP_RC_* */
    uint16_t continuation;             /* 0x8A: 1 = this call continues the previous one */
    uint16_t dictCount2;               /* 0x8C: number of handles in dicts2 */
    uint8_t reserved8E[2];             /* 0x8E */
    uint16_t entryMark;                /* 0x90: out: set to 2 by every call */
    uint8_t reserved92[6];             /* 0x92 */
    uint16_t candidateDistance[20];    /* 0x98: out: letter distance of each ranked candidate */
    uint8_t openOption;                /* 0xC0 */
    uint8_t hyphenFlag1;               /* 0xC1 */
    uint8_t nextWordClassSwitch;       /* 0xC2 */
    uint8_t suggestOption1;            /* 0xC3 */
    uint8_t suggestOption2;            /* 0xC4 */
    uint8_t moreToCome;                /* 0xC5: out: 1 when a continuation call delivers more */
    uint8_t decomposeOption;           /* 0xC6 */
    uint8_t fetchOption;               /* 0xC7: the session open sets it to 1 */
    uint8_t reservedC8[5];             /* 0xC8 */
    uint8_t spellChangeRules;          /* 0xCD */
    uint8_t proofLevel;                /* 0xCE */
    uint8_t hyphenFlag2;               /* 0xCF */
    uint8_t reservedD0[1];             /* 0xD0 */
    uint8_t analyseAlternatives;       /* 0xD1 */
    uint8_t proofSwitchD2;             /* 0xD2 */
    uint8_t verifySwitch;              /* 0xD3 */
    uint8_t proofSwitchD4;             /* 0xD4 */
    uint8_t restrictOption;            /* 0xD5 */
    uint8_t proofSwitchD6;             /* 0xD6 */
    uint8_t nextWordOption;            /* 0xD7: next-word option; text mode: keep-state flag */
    uint8_t proofSwitchD8;             /* 0xD8 */
    uint8_t proofSwitchD9;             /* 0xD9 */
    uint8_t proofSwitchDA;             /* 0xDA */
    uint8_t reservedDB[1];             /* 0xDB */
    uint8_t dicts[20];                 /* 0xDC: dictionary handles */
    uint8_t dicts2[20];                /* 0xF0: second handle list (proof-reading) */
    NlpWordRecord abbrevRecord;        /* 0x104: word record of abbreviation look-ups */
    uint8_t reserved114[4];            /* 0x114 */
    uint8_t suggestOption3;            /* 0x118 */
    uint8_t stopHandle;                /* 0x119: out: where a word operation stopped */
    uint8_t inputForm;                 /* 0x11A: 0 running text, 1 word list */
    uint8_t fileTableRows;             /* 0x11B: out: rows of the file-name table (158) */
    uint8_t tagFilter[7];              /* 0x11C */
    uint8_t classFilter;               /* 0x123 */
    uint8_t reserved124[3];            /* 0x124 */
    char errorModule[9];               /* 0x127: out: module id of the error location, NUL-terminated */
    uint8_t normalisedSpelling;        /* 0x130 */
    uint8_t reserved131[6];            /* 0x131 */
} NlpRequest;

/* One row of the built-in dictionary file-name table (19 bytes). */
typedef struct NlpDictFileEntry {
    char name[16];                     /* file name, NUL-padded */
    uint16_t languageId;               /* little-endian */
    uint8_t kind;                      /* 0 "dic", 1 "med", 2 "cpt"/"leg", 5 "stw", 9 "stb", 10 "abr", 11 "abb" */
} NlpDictFileEntry;

/* Result records of proof-reading (NLP_FN_PROOF, NLP_FN_PROOF_EXTENDED):
 * the values of the properties 0x4004 to 0x403D of a result token, each the
 * address of a record in the output buffer whose text lies there too. The
 * records of NLP_FN_PROOF end before their extension byte (sizes 11 and 6
 * on a 32-bit target), except NlpProofText, which always has it (0). */
typedef struct NlpProofWord {          /* 0x4005: the word's result */
    const char *text;                  /* 0: the word's text (in normalised spelling on request) */
    uint8_t position[4];               /* 4: u32 word number in its sentence; for a part: decomposition part,
                                          hyphen or slash part, and for a decomposed word part count, index */
    uint8_t flags;                     /* 8: analysis kind (0 none, 1 analysed, 3 decomposed) | 0x10 hyphenated
                                          | 0x20 slash compound | 0x40 part of either | 0x80 decomposition part */
    uint8_t wordClass;                 /* 9: OR of the class bits of its analyses; 255 unknown */
    uint8_t length;                    /* 10 */
    uint8_t extension;                 /* 11: NLP_FN_PROOF_EXTENDED only */
} NlpProofWord;

typedef struct NlpProofBaseForm {      /* 0x4006 base form; 0x400C related entry the dictionaries do not know */
    const char *text;                  /* 0 */
    uint8_t wordClass;                 /* 4 */
    uint8_t length;                    /* 5 */
    uint8_t extension;                 /* 6: NLP_FN_PROOF_EXTENDED only */
} NlpProofBaseForm;

typedef struct NlpProofText {          /* 0x4004 word-information form the dictionaries do not know;
                                          0x403D spelling-changed form */
    const char *text;                  /* 0 */
    uint8_t length;                    /* 4 */
    uint8_t extension;                 /* 5 */
} NlpProofText;

typedef struct NlpProofSentence {      /* 0x400B: a sentence start (NLP_FN_PROOF only) */
    uint8_t number[4];                 /* 0: u32 sentence number, from 0 */
} NlpProofSentence;

#pragma pack(pop)

/* ---- Exports ----------------------------------------------------------- */

/* The request entry point. The status is left in request->status. */
NLP_API void NlpEntry(NlpRequest *request);

/* Token accessors. */
NLP_API uint16_t NlpGetNextToken(uint16_t handle, uint16_t token, uint16_t *next);
NLP_API uint16_t NlpGetPrevToken(uint16_t handle, uint16_t token, uint16_t *prev);
NLP_API uint16_t NlpGetTokenType(uint16_t handle, uint16_t token, uint16_t *kind);
NLP_API uint16_t NlpGetTokenLen(uint16_t handle, uint16_t token, uint32_t kindFilter, uint16_t *length);
NLP_API uint16_t NlpGetContent(uint16_t handle, uint16_t token, uint16_t *contentClass);
NLP_API uint16_t NlpGetString(uint16_t handle, uint16_t token, char *buffer, uint32_t size, uint32_t kindFilter);
NLP_API uint16_t NlpGetStringAddr(uint16_t handle, uint16_t token, uintptr_t *address);
NLP_API uint16_t NlpGetStringFlag(uint16_t handle, uint16_t token, uint16_t *flags);
NLP_API uint16_t NlpGetNumTrail(uint16_t handle, uint16_t token, uint16_t *count);
NLP_API uint16_t NlpGetBeginType(uint16_t handle, uint16_t token, uint32_t *charClass);
NLP_API uint16_t NlpGetComponent(uint16_t handle, uint16_t token, uint32_t index, uint16_t *component);
NLP_API uint16_t NlpGetNumComponent(uint16_t handle, uint16_t token, uint32_t *count);
NLP_API uint16_t NlpGetFirstProperty(uint16_t handle, uint16_t token, uint32_t code, uint16_t *property);
NLP_API uint16_t NlpGetNextProperty(uint16_t handle, uint16_t property, uint32_t code, uint16_t *next);
NLP_API uint16_t NlpGetPval(uint16_t handle, uint16_t property, uint16_t *code, uintptr_t *value);

/* Character classes, delimiter tables and code pages. */
NLP_API uint16_t NlpIsDelimiter(uint16_t handle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t unused,
                                uint32_t *state);
NLP_API uint16_t NlpSetDelimTable(uint16_t handle, const uint8_t *table, uint32_t length);
NLP_API uint16_t NlpQryDelimTable(uint16_t handle, uint8_t *buffer, uint32_t length);
NLP_API uint16_t NlpRegisterCodePage(uint16_t handle, uint16_t ccsid, const uint16_t *table);
NLP_API uint16_t NlpMixedMode(uint16_t handle, uint32_t flag);

/* Search path and dictionary definitions. */
NLP_API uint16_t NlpSetSearchPath(uint16_t handle, const char *path);
NLP_API uint16_t NlpQrySearchPath(uint16_t handle, char **path);
NLP_API uint16_t NlpSetDictDef(uint16_t handle, const char *const extensions[11]);
NLP_API uint16_t NlpFindDicts(uint16_t handle, uint8_t mode, void *out, uint16_t outSize, uint32_t *bytesUsed,
                              uint32_t *count);
NLP_API uint16_t RuxSearchPath(const char *pathList, const char *name, char *out, int outSize);

#ifdef __cplusplus
}
#endif

#endif /* NLP_H */
