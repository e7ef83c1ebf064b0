/*
 * The public interface of the natural-language engine.
 *
 * A host opens a session with an NLP_FN_OPEN_SESSION request, submits work
 * through NlpEntry with an NlpRequest block, walks the token chains a request
 * leaves in its output buffer with the token accessors, and closes the
 * session with NLP_FN_CLOSE_SESSION. Every export but NlpEntry answers a
 * 16-bit status code (NLP_RC_*); NlpEntry leaves the status in the request.
 *
 * Threads: sessions are independent. Calls on different sessions may run at
 * the same time on different threads (session open and close included): the
 * process-wide state they share (the session table, the Hungarian handles,
 * the Chinese engine, the Java route's class) is guarded inside the library.
 * One session is used by one thread at a time: its calls (NlpEntry and the
 * accessors and setters that take its handle) must not overlap, though
 * successive calls may come from different threads. The Hungarian handles 50
 * to 69 belong to the process, not to a session: any session on any thread
 * may use them at once; requests on different handles run side by side,
 * requests on the same handle take turns, and a handle closed while another
 * thread's request uses it goes once that request is done. One Chinese
 * engine serves the process: while one session's Chinese dictionary holds
 * it, another session's Chinese open answers NLP_RC_INTERNAL, and its open
 * and close are safe against every other session's calls. RuxSearchPath
 * needs no session and may run at any time.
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

/* The version of this interface and of the library built from it (the build
 * and the library's SONAME take it from here). */
#define NLP_VERSION_MAJOR 1
#define NLP_VERSION_MINOR 0
#define NLP_VERSION_PATCH 0
#define NLP_VERSION_STRING "1.0.0"

/* ---- Status codes ------------------------------------------------------ */

#define NLP_RC_SWITCH_CHANGED          2
#define NLP_RC_NO_BUFFER               5
#define NLP_RC_BAD_FORMAT              9
#define NLP_RC_BAD_NAME               10
#define NLP_RC_BAD_DICT               11
#define NLP_RC_BAD_DICT_COUNT         12
#define NLP_RC_NO_WORDS               13
#define NLP_RC_BAD_INPUT_FORM         14
#define NLP_RC_READ_ONLY              14  /* a change to a user dictionary opened read-only */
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

/* Language ids (NlpRequest.languageId, the open record's language) of the
 * languages compiled dictionaries are made for. */
#define NLP_LANG_US_ENGLISH              6011
#define NLP_LANG_UK_ENGLISH              5997
#define NLP_LANG_AUSTRALIAN_ENGLISH      5991
#define NLP_LANG_GERMAN                  4841
#define NLP_LANG_SWISS_GERMAN            4839
#define NLP_LANG_DUTCH                  14034
#define NLP_LANG_FRENCH                  7011
#define NLP_LANG_CANADIAN_FRENCH         7013
#define NLP_LANG_ITALIAN                 9771
#define NLP_LANG_SPANISH                 6156
#define NLP_LANG_CATALAN                 3820
#define NLP_LANG_PORTUGUESE             16077
#define NLP_LANG_BRAZILIAN_PORTUGUESE   16072
#define NLP_LANG_SWEDISH                18835
#define NLP_LANG_DANISH                  4714
#define NLP_LANG_NORWEGIAN_BOKMAL       14122
#define NLP_LANG_NORWEGIAN_NYNORSK      14134
#define NLP_LANG_ICELANDIC               9752
#define NLP_LANG_FINNISH                 6754
#define NLP_LANG_AFRIKAANS               2168
#define NLP_LANG_GREEK                   5942
#define NLP_LANG_RUSSIAN                17919
#define NLP_LANG_POLISH                 15840
#define NLP_LANG_CZECH                   4365
#define NLP_LANG_HUNGARIAN               8914
#define NLP_LANG_TURKISH                19621
#define NLP_LANG_HEBREW                  8422
#define NLP_LANG_ARABIC                  2511
#define NLP_LANG_THAI                   19311
#define NLP_LANG_TAMIL                  19124
#define NLP_LANG_KOREAN                 11438
#define NLP_LANG_JAPANESE               10564
#define NLP_LANG_CHINESE_SIMPLIFIED      4029
#define NLP_LANG_CHINESE_TRADITIONAL     4030

/* Dictionary file kinds (the open record, NlpFindDicts, the file-name table). */
#define NLP_DICT_KIND_DIC              0  /* compiled main dictionary */
#define NLP_DICT_KIND_MED              1  /* compiled supplementary dictionary */
#define NLP_DICT_KIND_LEG              2  /* compiled supplementary dictionary (.leg, .cpt) */
#define NLP_DICT_KIND_ADD              4  /* user word list in text form */
#define NLP_DICT_KIND_STW              5  /* word list of the .stw family in text form */
#define NLP_DICT_KIND_JPN              6  /* Japanese dictionary data */
#define NLP_DICT_KIND_ADB              8  /* binary user dictionary */
#define NLP_DICT_KIND_STB              9  /* binary form of the .stw family */
#define NLP_DICT_KIND_ABR             10  /* abbreviation list in text form */
#define NLP_DICT_KIND_ABB             11  /* binary abbreviation list */

/* Rows of the built-in dictionary file-name table handed out at open. */
#define NLP_DICT_FILE_ROWS           158

/* ---- Token chains ------------------------------------------------------ */

/* Token kinds (NlpGetTokenType). */
#define NLP_TOK_KIND_TEXT              1  /* a word, number or punctuation; length 0: the opening blanks */
#define NLP_TOK_KIND_LINE_END          2  /* marker segment of kind 2; two or more in a row end a sentence */
#define NLP_TOK_KIND_SENTENCE          3  /* sentence head, in front of each sentence's first token */
#define NLP_TOK_KIND_BREAK             4  /* marker of kind 4: ends a sentence, stays before the next head */
#define NLP_TOK_KIND_MARKER_5          5  /* marker segments of kinds 5 and 6: end nothing */
#define NLP_TOK_KIND_MARKER_6          6
#define NLP_TOK_KIND_SHIFT             8  /* shift-out (14) or shift-in (15) byte of mixed double-byte text */
#define NLP_TOK_KIND_RESULT            9  /* proof-reading result of a word */
#define NLP_TOK_KIND_END             255  /* end sentinel of a chain */

/* Segment kinds of tokenisation input (NlpWordRecord.kind): text, or a
 * marker segment of kind 2 to 6, which becomes a token of that kind. */
#define NLP_SEGMENT_TEXT               1
#define NLP_SEGMENT_MARKER_FIRST       2
#define NLP_SEGMENT_MARKER_LAST        6

/* Content class of a token (NlpGetContent): the OR of the classes of its
 * characters. Character classes (NlpGetBeginType, delimiter tables) use the
 * same bits, with NLP_CLASS_BLANK for the blank and NLP_CLASS_NONE for a
 * character without a class (ideographs and the like). */
#define NLP_CONTENT_LOWER              1  /* lower-case letter */
#define NLP_CONTENT_UPPER              2  /* capital letter */
#define NLP_CONTENT_DIGIT              4
#define NLP_CONTENT_OTHER              8
#define NLP_CLASS_BLANK                9
#define NLP_CLASS_NONE               256

/* Token flags (NlpGetStringFlag). */
#define NLP_TOK_FLAG_TWO_BYTE          2  /* double-byte text */
#define NLP_TOK_FLAG_COMPOUND          4  /* made of component tokens (NlpGetComponent) */
#define NLP_TOK_FLAG_NON_WORD          8  /* with NLP_TPROP_NON_WORD */
#define NLP_TOK_FLAG_JOINED_TEXT      16  /* with NLP_TPROP_JOINED_TEXT */
#define NLP_TOK_FLAG_LAST_PART        32  /* with NLP_TPROP_LAST_PART and NLP_TPROP_HYPHEN_POS */
#define NLP_TOK_FLAG_SHIFT_OUT        64  /* the text lies inside a shift-out section */

/* Kind filters of NlpGetTokenLen and NlpGetString: every component, text
 * components only; any other value takes the components of that kind (1
 * also takes the shift characters that follow a text component). */
#define NLP_KIND_FILTER_ALL          255
#define NLP_KIND_FILTER_TEXT         254

/* Class bits of the boundary rule in a delimiter table (NlpSetDelimTable),
 * beside the NLP_CONTENT_* bits; NLP_CONTENT_OTHER marks a delimiter. */
#define NLP_DELIM_KEEPS_LETTERS       16  /* no cut between two letters or digits */
#define NLP_DELIM_KEEPS_DIGITS        32  /* no cut between two digits */
#define NLP_DELIM_KEEPS_BEFORE_DIGIT  64  /* no cut between a delimiter and a digit after it */
#define NLP_DELIM_REPEATED           128  /* no cut inside a run of the same character */

/* Token property codes (NlpGetFirstProperty, NlpGetNextProperty,
 * NlpGetPval; code 0 in the walks means any code). A property's value is
 * pointer-width: a number, or an address; values computed from 16-bit
 * quantities have an upper half of 0. Value forms:
 *   flag        0; the presence of the code is the information
 *   position    1-based byte offset inside the token's text
 *   length      bytes
 *   count       a small number
 *   text block  the address of a block {address of a text; u16 length},
 *               little-endian, in the output buffer, naming a spelling
 *               built for the token
 *   address     an address in the caller's input
 *   record      the address of a proof-reading result record */
/* Set by the token store: the token id of a component. */
#define NLP_TPROP_COMPONENT            0x0001

/* Set by the sentence splitter (NLP_FN_TOKENIZE_WORDS, NLP_FN_TOKENIZE_FULL). */
#define NLP_TPROP_ABBREVIATION         0x2001  /* NLP_TPROP_ABBREV_*; 0 on the token after it */
#define NLP_TPROP_UNMARKED_END         0x2031  /* flag, on the head: no end mark ended the sentence */
#define NLP_TPROP_SENTENCE_RECORD      0x3012  /* address of the caller's record the sentence starts in */

/* Set after tokenisation from the letters of each text token. */
#define NLP_TPROP_ALL_CAPITALS         0x3002  /* flag: capital letters only */
#define NLP_TPROP_CAPITALISED          0x301A  /* flag: capital first letter, lower-case letters after it */
#define NLP_TPROP_NON_WORD             0x3022  /* flag: no word to be checked; with NLP_TOK_FLAG_NON_WORD */
#define NLP_TPROP_NUMBER               0x3023  /* flag: a number */
#define NLP_TPROP_GROUPS               0x3026  /* count of digit groups (1 for plain digits) */

/* Set by the number, amount, ordinal and Roman-numeral recognisers. */
#define NLP_TPROP_SPACED_SIGN          0x3003  /* flag: a blank between an amount and its cent sign */
#define NLP_TPROP_ODD_CENTS            0x3011  /* flag: a dollar amount without exactly two decimals */
#define NLP_TPROP_AMOUNT               0x301E  /* flag: a money amount */
#define NLP_TPROP_DECIMAL_POS          0x3024  /* position of the decimal mark */
#define NLP_TPROP_BAD_GROUPING         0x3025  /* flag: misplaced group marks or a second decimal mark */
#define NLP_TPROP_RANGE                0x3027  /* flag: two numbers joined by a hyphen-minus */
#define NLP_TPROP_ORDINAL              0x3029  /* flag: an ordinal number with a letter suffix */
#define NLP_TPROP_SHORT_ORDINAL        0x302A  /* flag: the one-letter suffix form */
#define NLP_TPROP_BAD_ORDINAL          0x302B  /* flag: the suffix does not fit the number */
#define NLP_TPROP_ORDINAL_DIGITS       0x302C  /* length of the number part */
#define NLP_TPROP_ROMAN                0x3030  /* flag: a Roman numeral */
#define NLP_TPROP_CENTS                0x3037  /* flag: an amount with a cent sign */
#define NLP_TPROP_DOLLARS              0x3038  /* flag: an amount with a dollar sign */

/* Set by the date, time and telephone-number recognisers. */
#define NLP_TPROP_DATE                 0x300D  /* flag: a date */
#define NLP_TPROP_DAY_POS              0x300E  /* position of the day field */
#define NLP_TPROP_BAD_DAY              0x300F  /* flag: day 0 or above 31 */
#define NLP_TPROP_DAY_LEN              0x3010  /* length of the day field */
#define NLP_TPROP_FRACTION_POS         0x3013  /* position of the fraction field of a time */
#define NLP_TPROP_FRACTION_LEN         0x3015  /* length of that field */
#define NLP_TPROP_HOUR_POS             0x3016  /* position of the hour field */
#define NLP_TPROP_HOUR_LEN             0x3018  /* length of the hour field */
#define NLP_TPROP_MINUTE_POS           0x301B  /* position of the minute field */
#define NLP_TPROP_BAD_MINUTE           0x301C  /* flag: minutes above 59 or of 3 or more digits */
#define NLP_TPROP_MINUTE_LEN           0x301D  /* length of the minute field */
#define NLP_TPROP_MONTH_POS            0x301F  /* position of the month field (1) */
#define NLP_TPROP_BAD_MONTH            0x3020  /* flag: month 0 or above 12 */
#define NLP_TPROP_MONTH_LEN            0x3021  /* length of the month field */
#define NLP_TPROP_PHONE                0x302D  /* flag: a telephone number */
#define NLP_TPROP_AREA_CODE            0x302E  /* flag: with an area code */
#define NLP_TPROP_SECOND_POS           0x3032  /* position of the seconds field */
#define NLP_TPROP_BAD_SECOND           0x3033  /* flag: seconds above 59 or of 3 or more digits */
#define NLP_TPROP_SECOND_LEN           0x3034  /* length of the seconds field */
#define NLP_TPROP_TIME                 0x3036  /* flag: a time of day */
#define NLP_TPROP_YEAR_POS             0x3039  /* position of the year field */
#define NLP_TPROP_DATE_SPARE           0x303A  /* nothing sets it; taken off with the date properties */
#define NLP_TPROP_YEAR_LEN             0x303B  /* length of the year field */

/* Set by the contraction, elision, slash-compound and hyphen joiners. */
#define NLP_TPROP_CONTRACTION          0x3007  /* flag: a contraction suffix ('s, 'd, 'm, 'll, 're, 've) */
#define NLP_TPROP_NEGATION             0x3008  /* flag: the word ends in n, apostrophe, t */
#define NLP_TPROP_LAST_PART            0x3009  /* text block: the part after the last kept hyphen or slash */
#define NLP_TPROP_JOINED_TEXT          0x300A  /* text block: the spelling of a word joined from tokens */
#define NLP_TPROP_HYPHEN_POS           0x3019  /* position just after the last kept hyphen */
#define NLP_TPROP_ELISION              0x302F  /* flag: an elided article or particle ending in an apostrophe */
#define NLP_TPROP_SLASH_POS            0x3035  /* position just after the slash of a slash compound */

/* Set by the Japanese and lattice segmentation. */
#define NLP_TPROP_SEGMENT              0x303E  /* segment decision of the lattice segmentation */
#define NLP_TPROP_CLASS_FLAGS          0x3044  /* Japanese word class */
#define NLP_TPROP_OWNED_BLOCK          0x3045  /* a heap block, freed with its node */
#define NLP_TPROP_SEGMENT_MARK         0x3046  /* one byte of the Japanese segment record */

/* Set by proof-reading and analysis: result records. */
#define NLP_TPROP_RESULT_WORD_INFO     0x4004  /* a word-information form the dictionaries do not know */
#define NLP_TPROP_RESULT_WORD          0x4005  /* the word's result */
#define NLP_TPROP_RESULT_BASE_FORM     0x4006  /* a base form */
#define NLP_TPROP_RESULT_SENTENCE      0x400B  /* a sentence start */
#define NLP_TPROP_RESULT_RELATED       0x400C  /* a related entry the dictionaries do not know */
#define NLP_TPROP_RESULT_SPELLING      0x403D  /* a spelling-changed form */

/* Values of NLP_TPROP_ABBREVIATION on the joined word. */
#define NLP_TPROP_ABBREV_UNKNOWN  0x1100  /* an unknown word taken as an abbreviation */
#define NLP_TPROP_ABBREV_KNOWN         0  /* a stored phrase or a single-letter initial */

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

/* The data stored with a word of a user dictionary (32 bytes on 32-bit
 * targets): what a word record of NLP_FN_ADD_WORDS points to at its data
 * field, and the head of the answer of NLP_FN_GET_STORED_DATA, which the
 * fields follow. Numbers are in the machine's byte order. A length of 0
 * means the field is absent; its address is then not read. */
typedef struct AddendaEntryData {
    uint16_t attribute;                /* 0: yes/no attribute, 1 set, 0 clear */
    uint16_t writtenFormLength;        /* 2 */
    const char *writtenForm;           /* 4: the word as written, '-' where it is hyphenated */
    uint16_t pairedWordLength;         /* 8 */
    const char *pairedWord;            /* 10: the second word of a pair (NLP_FN_ADD_PAIRS) */
    uint16_t listLength;               /* 14 */
    const char *list;                  /* 16: items separated by blanks and commas */
    uint16_t secondListLength;         /* 20 */
    const char *secondList;            /* 22: a second list, as given under double-byte code pages */
    uint16_t rawLength;                /* 26 */
    const uint8_t *raw;                /* 28: bytes as given, never converted */
} AddendaEntryData;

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

/* ---- Sizes of the records that carry an address ------------------------
 *
 * Some records the library writes hold a machine address. As in NlpRequest
 * and NlpWordRecord, such a field is pointer-width (NLP_ADDRESS_SIZE bytes,
 * little-endian like every number the library writes) and stands where the
 * 32-bit form has it; the fields after it move on by the widening. A record
 * is therefore 4 bytes longer per address on a 64-bit host than its 32-bit
 * form. Size output areas and step from record to record with these
 * macros, never with the 32-bit numbers: on a 64-bit host an output area
 * of 10 to 13 bytes answers NLP_RC_BUFFER_TOO_SMALL to NLP_FN_OPEN_DICT.
 *
 *   record                                   32-bit  64-bit  addresses
 *   NLP_OPEN_RECORD_SIZE                         10      14   1
 *     written by NLP_FN_OPEN_DICT at the output: u8 handle, u8 kind,
 *     u8 marker, u8 version, u16 language id, then at
 *     NLP_OPEN_RECORD_PATH the address of the dictionary's full path
 *     (valid while it stays open)
 *   NLP_WORD_RECORD_SIZE                         16      24   2
 *     NlpWordRecord: the caller's word records, and the records that
 *     running-text verification (NLP_FN_VERIFY with NLP_FORM_TEXT) writes
 *     into the output, one per word, each with the address of its word in
 *     the caller's text
 *   NLP_TEXT_BLOCK_SIZE                           6      10   1
 *     the value of a text-block token property (NlpGetPval gives its
 *     address): the text's address, then u16 its length
 *   NLP_TOKEN_NODE_SIZE, NLP_PROPERTY_NODE_SIZE  20, 8  24, 12  1 each
 *     the token and property nodes that tokenisation lays out in the
 *     output; they are read through the token accessors
 *   proof-reading result records (their addresses come from NlpGetPval;
 *   each begins with the address of its text):
 *     NLP_PROOF_WORD_RECORD_SIZE      (0x4005)   11      15   1
 *     NLP_PROOF_BASE_FORM_RECORD_SIZE (0x4006)    6      10   1
 *     NLP_PROOF_RELATED_RECORD_SIZE   (0x400C)    7      11   1
 *     NLP_PROOF_CHANGED_RECORD_SIZE   (0x403D)    6      10   1
 *     NLP_PROOF_FORM_RECORD_SIZE      (0x4004)    6      10   1
 *     NLP_FN_PROOF_EXTENDED adds its extension byte to 0x4005 and 0x4006
 *     (NLP_PROOF_EXTENSION_SIZE); 0x4004 exists only there, 0x403D
 *     carries the byte in both
 *   NLP_ENTRY_DATA_SIZE                          32      52   5
 *     user-dictionary entry data, given with added words and handed back
 *     with stored data: {u16 yes/no attribute; u16 length, address of the
 *     written form; u16 length, address of the paired word; u16 length,
 *     address of the list field; u16 length, address of the second list
 *     field; u16 length, address of the raw field}, in the machine's byte
 *     order
 */
#define NLP_ADDRESS_SIZE                 ((uint32_t)sizeof(void *))
#define NLP_OPEN_RECORD_PATH             6u
#define NLP_OPEN_RECORD_SIZE             (NLP_OPEN_RECORD_PATH + NLP_ADDRESS_SIZE)
#define NLP_WORD_RECORD_SIZE             ((uint32_t)sizeof(NlpWordRecord))
#define NLP_TEXT_BLOCK_SIZE              (NLP_ADDRESS_SIZE + 2u)
#define NLP_TOKEN_NODE_SIZE              (16u + NLP_ADDRESS_SIZE)
#define NLP_PROPERTY_NODE_SIZE           (4u + NLP_ADDRESS_SIZE)
#define NLP_PROOF_EXTENSION_SIZE         1u
#define NLP_PROOF_WORD_RECORD_SIZE       (NLP_ADDRESS_SIZE + 7u)
#define NLP_PROOF_BASE_FORM_RECORD_SIZE  (NLP_ADDRESS_SIZE + 2u)
#define NLP_PROOF_RELATED_RECORD_SIZE    (NLP_ADDRESS_SIZE + 3u)
#define NLP_PROOF_CHANGED_RECORD_SIZE    (NLP_ADDRESS_SIZE + 2u)
#define NLP_PROOF_FORM_RECORD_SIZE       (NLP_ADDRESS_SIZE + 2u)
#define NLP_ENTRY_DATA_SIZE              (12u + 5u * NLP_ADDRESS_SIZE)

/* ---- Exports ----------------------------------------------------------- */

/*
 * Serves one request. Reads request->function, request->handle (0 for
 * NLP_FN_OPEN_SESSION) and the fields that function code uses, with the
 * word records, names and buffers they point to; writes the request's out
 * fields (status, outputUsed, count, chainHandle, chainId, moreToCome and,
 * when the status is NLP_RC_INTERNAL, errorLine and errorModule), the
 * caller's output buffer and, for word operations, the status and done flag
 * of each word record. The answer is left in request->status: NLP_RC_OK, a
 * per-function status, NLP_RC_BAD_SESSION for a handle that names no
 * session, NLP_RC_BAD_FUNCTION for an unknown code, NLP_RC_NOT_AVAILABLE
 * for a function this build does not serve, NLP_RC_NO_MEMORY when memory
 * ran out (the session stays usable), NLP_RC_INTERNAL for an internal
 * failure. A token chain the request leaves in the output buffer stays
 * readable through the token accessors until the session's next request.
 * A null request is ignored. Requests of one session must not overlap;
 * requests of different sessions may (see Threads above).
 */
NLP_API void NlpEntry(NlpRequest *request);

/*
 * Token accessors. Each takes the session handle and a token id (or a
 * property id) from the chain the session's last tokenisation or
 * proof-reading request left, reads one thing and changes nothing. Each
 * answers NLP_RC_OK, NLP_RC_BAD_SESSION for an invalid handle,
 * NLP_RC_NULL_ARG for a missing output pointer, and NLP_RC_BAD_TOKEN, with
 * its outputs set to 0, for id 0 or an id that names no node of the
 * session's token areas (an id of an earlier request, or a forged one).
 */

/* The next (previous) token of the chain; NLP_RC_END, *next 0, at its end. */
NLP_API uint16_t NlpGetNextToken(uint16_t handle, uint16_t token, uint16_t *next);
NLP_API uint16_t NlpGetPrevToken(uint16_t handle, uint16_t token, uint16_t *prev);
/* The token's kind, NLP_TOK_KIND_*. */
NLP_API uint16_t NlpGetTokenType(uint16_t handle, uint16_t token, uint16_t *kind);
/* The length in bytes of the token's text; for a compound token the sum over
 * its components of the kind filter's kind (NLP_KIND_FILTER_*). */
NLP_API uint16_t NlpGetTokenLen(uint16_t handle, uint16_t token, uint32_t kindFilter, uint16_t *length);
/* The token's content class, an OR of NLP_CONTENT_*. */
NLP_API uint16_t NlpGetContent(uint16_t handle, uint16_t token, uint16_t *contentClass);
/* Copies at most `size` bytes of the token's text (a compound token: its
 * components of the filter's kind) into `buffer`, with a NUL when room is
 * left; text inside a shift-out section is bracketed by the bytes 14 and 15
 * (but not with NLP_KIND_FILTER_TEXT). `buffer` may be null when size is 0. */
NLP_API uint16_t NlpGetString(uint16_t handle, uint16_t token, char *buffer, uint32_t size, uint32_t kindFilter);
/* The address of the token's text: in the caller's input, or in the output
 * buffer for a text the library built. */
NLP_API uint16_t NlpGetStringAddr(uint16_t handle, uint16_t token, uintptr_t *address);
/* The token's flags, an OR of NLP_TOK_FLAG_*. */
NLP_API uint16_t NlpGetStringFlag(uint16_t handle, uint16_t token, uint16_t *flags);
/* The number of blanks that follow the token's text. */
NLP_API uint16_t NlpGetNumTrail(uint16_t handle, uint16_t token, uint16_t *count);
/* The class of the first character of a text token (NLP_CONTENT_*), 0 for
 * another kind or an empty text. */
NLP_API uint16_t NlpGetBeginType(uint16_t handle, uint16_t token, uint32_t *charClass);
/* The index-th component (1-based; 0 counts as 1) of a compound token; the
 * token itself when it has no components or index is past them. */
NLP_API uint16_t NlpGetComponent(uint16_t handle, uint16_t token, uint32_t index, uint16_t *component);
/* The number of components of a token (0 for a simple token). */
NLP_API uint16_t NlpGetNumComponent(uint16_t handle, uint16_t token, uint32_t *count);
/* The token's first property of `code` (0: of any code) after its component
 * links; NLP_RC_NO_PROPERTY, *property 0, when it has none. */
NLP_API uint16_t NlpGetFirstProperty(uint16_t handle, uint16_t token, uint32_t code, uint16_t *property);
/* The next property of `code` (0: the next one) after `property`;
 * NLP_RC_NO_PROPERTY, *next 0, at the end; NLP_RC_NULL_PROPERTY for
 * property id 0. */
NLP_API uint16_t NlpGetNextProperty(uint16_t handle, uint16_t property, uint32_t code, uint16_t *next);
/* The code (NLP_TPROP_*) and value of a property; the value's form is the
 * code's. */
NLP_API uint16_t NlpGetPval(uint16_t handle, uint16_t property, uint16_t *code, uintptr_t *value);

/*
 * Asks the session's boundary rule whether a token boundary lies before c2.
 * c1, c2 and c3 are the previous, current and next characters in the
 * session's current code page (a byte, or a double-byte code with the lead
 * byte high); *state carries the run information from one call to the next
 * (start with 0). Answers NLP_RC_DELIMITER (a boundary), NLP_RC_NOT_DELIMITER,
 * NLP_RC_INNER_SEPARATOR (a hyphen-minus between two characters that are
 * neither delimiters nor both digits),
 * NLP_RC_BAD_SESSION, NLP_RC_NULL_ARG (no state), NLP_RC_NOT_AVAILABLE (no
 * current code page). The fifth argument is not read.
 */
NLP_API uint16_t NlpIsDelimiter(uint16_t handle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t unused,
                                uint32_t *state);
/*
 * Gives the session its own delimiter table: the first min(length, 256)
 * bytes of `table`, one class byte per symbol code below 256 (NLP_CONTENT_*
 * bits with NLP_DELIM_* bits), copied; the class tables of the session's
 * code pages are derived from it again. Answers NLP_RC_OK,
 * NLP_RC_BAD_SESSION, NLP_RC_NO_BUFFER (null table), NLP_RC_NO_MEMORY (the
 * previous table stays).
 */
NLP_API uint16_t NlpSetDelimTable(uint16_t handle, const uint8_t *table, uint32_t length);
/*
 * Copies the first min(length, 256) bytes of the session's delimiter table
 * into `buffer`. Answers NLP_RC_OK, NLP_RC_BAD_SESSION, NLP_RC_NO_BUFFER.
 */
NLP_API uint16_t NlpQryDelimTable(uint16_t handle, uint8_t *buffer, uint32_t length);
/*
 * Registers code page `ccsid` in the session from `table`, 256 u16 symbol
 * codes (one per byte value), which is copied; registering a code page
 * again refills its slot, and when it is the current one it is selected
 * anew. A Hebrew or Thai code page changes the session's delimiter table.
 * Answers NLP_RC_OK, NLP_RC_BAD_SESSION, NLP_RC_NULL_ARG (no table),
 * NLP_RC_NOT_AVAILABLE (ccsid 0, or all 20 code-page slots taken),
 * NLP_RC_NO_MEMORY.
 */
NLP_API uint16_t NlpRegisterCodePage(uint16_t handle, uint16_t ccsid, const uint16_t *table);
/*
 * Sets the session's mixed single/double-byte mode (0 off, anything else
 * on), which the word operations read when they write results. Answers
 * NLP_RC_OK or NLP_RC_BAD_SESSION.
 */
NLP_API uint16_t NlpMixedMode(uint16_t handle, uint32_t flag);

/*
 * Sets the session's search path, a list of directories separated by ';',
 * which is copied; null empties it. Session open sets it from the DICTPATH
 * environment variable. Answers NLP_RC_OK, NLP_RC_BAD_SESSION,
 * NLP_RC_NO_MEMORY.
 */
NLP_API uint16_t NlpSetSearchPath(uint16_t handle, const char *path);
/*
 * Sets *path to the session's search path. The string belongs to the
 * session: it stays valid until the next NlpSetSearchPath or the session's
 * close, and the caller must not write to it. Answers NLP_RC_OK,
 * NLP_RC_BAD_SESSION, NLP_RC_NULL_ARG.
 */
NLP_API uint16_t NlpQrySearchPath(uint16_t handle, char **path);
/*
 * Sets the file extensions of the session's 11 dictionary definitions (the
 * kinds and versions stay); a null entry keeps its row. The strings are
 * copied. Answers NLP_RC_OK, NLP_RC_BAD_SESSION, NLP_RC_NULL_ARG (no array),
 * NLP_RC_NO_MEMORY (the rows before the failing one are set).
 */
NLP_API uint16_t NlpSetDictDef(uint16_t handle, const char *const extensions[11]);
/*
 * Lists the dictionaries along the session's search path into `out`
 * (outSize bytes) and sets *bytesUsed and *count. Mode 0: one record per
 * file whose extension is one of the definitions' and whose content is of
 * that definition's kind and version: {u8 kind; u8 marker; u8 version; u16
 * language id, little-endian; the full path with its NUL}. Mode 1: each
 * directory that holds a file with one of the extensions, once, as its path
 * with a trailing '/' and a ';', the last followed by a NUL not counted in
 * *bytesUsed. Answers
 * NLP_RC_OK, NLP_RC_BAD_SESSION, NLP_RC_NO_OUTPUT (no out),
 * NLP_RC_NULL_ARG, NLP_RC_BUFFER_TOO_SMALL (*count 0), NLP_RC_IO_ERROR,
 * NLP_RC_NO_MEMORY, NLP_RC_INTERNAL (the session has no search path).
 */
NLP_API uint16_t NlpFindDicts(uint16_t handle, uint8_t mode, void *out, uint16_t outSize, uint32_t *bytesUsed,
                              uint32_t *count);
/*
 * Finds `name` along `pathList` (directories separated by ';'): a name that
 * holds a '/' is taken as it is; otherwise each directory + '/' + name is
 * tried in order. The path of the first file that exists is copied into
 * `out` with its NUL. Needs no session. Answers NLP_RC_OK,
 * NLP_RC_NOT_ON_PATH (no such file, a null list, or a path longer than
 * outSize - 1), NLP_RC_NULL_ARG (no name or no out).
 */
NLP_API uint16_t RuxSearchPath(const char *pathList, const char *name, char *out, int outSize);

#ifdef __cplusplus
}
#endif

#endif /* NLP_H */
