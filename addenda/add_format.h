// The binary user-dictionary file: its layout, the store codes of the
// user-dictionary store, and the limits every reader of the file checks.
// The readers are add_tree.cpp and add_header.cpp (fixed header and header
// items), add_record.cpp (records and overflow chains) and add_page.cpp
// (inner and leaf pages, the free list); tests/support/add_checker.cpp walks
// the same layout.
//
// File layout. All numbers are little-endian. The file is a B-tree of
// 1024-byte pages; page p (1-based) lies at file offset (p - 1) * 1024 and
// the file ends after the highest page ever allocated.
//
// Page 1, fixed header (AddendaHeader, bytes 0-23):
//    0 u16  header without continuation (flag bit 1 clear): number of header
//           bytes after this field (24 + item bytes - 2); with continuation:
//           the first continuation page
//    2 u16  tree height (levels including the leaves): 2 to 4
//    4 u16  page size, 1024
//    6 u16  root page
//    8 u16  next page to allocate (one past the last page of the file)
//   10 u16  head of the free-page list, 0 = empty; below the next page
//   12 u16  code page of the keys: 999 single-byte, else the double-byte page
//   14 u16  language id
//   16 u8   format mark 16
//   17 u8   file kind (8, 9, 11)
//   18 u8   flags: 0x01 inner separator values hold record ordinals (set at
//           creation, cleared by the first insert or delete); 0x02 the
//           header continues in chained pages; 0x04 read-only
//   19 5    zero
// Header items from byte 24, each {u16 length; u8 tag; length bytes}, written
// in the order 6, 1, 2, 3, 4, 5, 7: 6 a free text (when not empty), 1 the 256
// primary weights, 2 the collation sequence (may be empty), 3 normalisation
// rules (when not empty), 4 a 30-byte table carried unread, 5 the 30-byte
// compression table (its presence means records are packed), 7 an opaque
// block of which only the length is reported. Items that end beyond byte
// 1024 continue: page 1 holds the first 1024 bytes and each continuation
// page is {u16 next page (0 = last); u16 bytes used (at most 1020); data}.
// Items may cross page boundaries anywhere.
//
// Inner page: u16 bytes used after this field; entries {u32 value; u16 child
// page; u8 key length; key}, 7 + key length bytes each, in key order. The
// first entry of a node may carry an empty key; every other entry carries
// the first key of its child's subtree. The value is the ordinal (1-based)
// of the first record of the subtree, meaningful only while flag 0x01 is set.
//
// Leaf page: u16 bytes used after this field (at most 1022); records
// (AddendaRecord) in key order, never spanning pages:
//   in-page  u16 length (below 1021) = key length + 1 + data bytes (+ 2 when
//            packed); u8 key length; key; when packed a u16 original data
//            length; the data (packed when packed). Entry size = length + 2.
//   long     u16 (key length + 5) | 0x8000; u8 key length; key; u16 original
//            data length; u16 first overflow page. Entry size = key length + 7.
// Overflow page: {u16 next page (0 = last); u16 bytes used (at most 1020);
// data}. A chunk is the last one only when fewer than 1020 bytes remain, so a
// (packed) length that is a multiple of 1020 ends with an empty page.
//
// Free list: pages linked through their first u16 (0 ends the chain), head
// in header bytes 10-11. Pages are taken at the head and released pages are
// appended at the end; a released overflow chain is appended whole.
//
// Keys are length-prefixed byte strings (up to 255 bytes) in the key code of
// the dictionary; the word's data record is opaque to the store.
#ifndef NLP_ADDENDA_ADD_FORMAT_H
#define NLP_ADDENDA_ADD_FORMAT_H

#include <cstddef>
#include <cstdint>

#include "dict/user_header.h"

namespace nlp {

constexpr size_t kAddPageSize = 1024;
constexpr size_t kAddPageRoom = 1022;        // bytes of entries a page holds
constexpr size_t kAddChunkRoom = 1020;       // data bytes of a continuation or overflow page
constexpr uint16_t kAddMaxKey = 255;
constexpr uint16_t kAddLongRecord = 0x8000;  // bit of a leaf record's length field
constexpr uint16_t kAddInPageLimit = 1021;   // a length field reaching this becomes a long record
constexpr size_t kAddInnerEntryFixed = 7;    // value, child, key length
constexpr size_t kAddMaxPackedData = 65535;


// Header flags (byte 18).
constexpr uint8_t kAddFlagOrdinals = 0x01;
constexpr uint8_t kAddFlagContinues = 0x02;
constexpr uint8_t kAddFlagReadOnly = 0x04;

// Header item tags.
constexpr uint8_t kAddItemWeights = 1;
constexpr uint8_t kAddItemSequence = 2;
constexpr uint8_t kAddItemRules = 3;
constexpr uint8_t kAddItemTable4 = 4;
constexpr uint8_t kAddItemCompression = 5;
constexpr uint8_t kAddItemText = 6;
constexpr uint8_t kAddItemOpaque = 7;
constexpr size_t kAddItemHead = 3;       // u16 length, u8 tag
constexpr size_t kAddMaxItemLength = 0xFFFF;
constexpr size_t kAddWeightBytes = 256;
constexpr size_t kAddSequenceMax = 256;
constexpr size_t kAddRulesMax = 512;
constexpr size_t kAddTableBytes = 30;    // items 4 and 5

// Store codes (ADD_RC_*).
constexpr uint16_t ADD_RC_OK = 0;
constexpr uint16_t ADD_RC_NOT_FOUND = 2;    // open-file id not in the list
constexpr uint16_t ADD_RC_NULL_HANDLE = 3;  // no list
constexpr uint16_t ADD_RC_READ = 4;
constexpr uint16_t ADD_RC_WRITE = 5;
constexpr uint16_t ADD_RC_END = 6;          // no further entry in the enumeration
constexpr uint16_t ADD_RC_EXISTS = 7;
constexpr uint16_t ADD_RC_NO_POSITION = 9;
constexpr uint16_t ADD_RC_NO_MEMORY = 11;
constexpr uint16_t ADD_RC_OPEN = 13;
constexpr uint16_t ADD_RC_READ_ONLY = 14;
constexpr uint16_t ADD_RC_FORMAT = 16;      // a damaged file, or a change the format cannot hold
constexpr uint16_t ADD_RC_DUPLICATE = 17;
constexpr uint16_t ADD_RC_MISSING = 18;

}  // namespace nlp

#endif  // NLP_ADDENDA_ADD_FORMAT_H
