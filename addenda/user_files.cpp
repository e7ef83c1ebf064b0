// The session's open-file list of user-dictionary files (add_store.h): the
// list, its ids, its shared work area and the removal of files from it.
// Session open and close reach it through user_files.h; every tree file of
// the session (binary dictionaries, the temporary files behind text lists)
// is registered here and found by its open-file id.
#include "addenda/user_files.h"

#include <cstring>

#include "addenda/add_requests.h"
#include "addenda/add_store.h"
#include "base/memory.h"
#include "base/session.h"
#include "platform/streams.h"

namespace nlp {

namespace {

// The next id not in use: ids count up from 1 and skip ids still open.
uint32_t NextId(AddendaFileList& list) {
    // The candidate id is looked up among the open files before it is handed out: with lastId at 4
    // and id 5 still open, the loop rejects 5 and answers 6.
    for (;;) {
        uint32_t id = ++list.lastId;
        // The counter wraps to 0 after 0xFFFFFFFF. Id 0 must not be given out, because
        // AddFindFileNode takes it as the request to search by name.
        if (id == 0) continue;
        if (AddFindFileNode(nullptr, id, list.first) == nullptr) return id;
    }
}

// Also takes a half-built tree from AddNewTreeOnStream, so either array may be absent. What the
// entries own is freed before the arrays that point to it, and cacheEntries has to match the
// arrays' length by then.
void FreeTree(AddendaTree* tree) {
    if (tree == nullptr) return;
    if (tree->buffers != nullptr) {
        for (uint16_t i = 0; i < tree->cacheEntries; ++i) MemFree(tree->buffers[i]);
    }
    if (tree->index != nullptr) {
        for (uint16_t i = 0; i < tree->cacheEntries; ++i) MemFree(tree->index[i].listed);
    }
    MemFree(tree->index);
    MemFree(tree->buffers);
    MemFree(tree->pageEntry);
    MemFree(tree);
}

}  // namespace

int AddCreateFileList(NlpSession& session) {
    session.userFiles = nullptr;
    return AddInitFileList(&session.userFiles);
}

// Clearing the pointer makes a second call harmless: the list function answers ADD_RC_NULL_HANDLE
// for null and touches nothing.
void AddFreeFileList(NlpSession& session) {
    AddFreeFileList(session.userFiles);
    session.userFiles = nullptr;
}

uint16_t AddInitFileList(AddendaFileList** out) {
    *out = static_cast<AddendaFileList*>(MemCalloc(1, sizeof(AddendaFileList)));
    return *out != nullptr ? ADD_RC_OK : ADD_RC_NO_MEMORY;
}

// Removes the head until the list is empty, then frees the work area the files shared. The result
// of closing a single file is not passed on.
uint16_t AddFreeFileList(AddendaFileList* list) {
    if (list == nullptr) return ADD_RC_NULL_HANDLE;
    while (list->first != nullptr) AddRemoveNode(list, list->first);
    MemFree(list->work);
    MemFree(list);
    return ADD_RC_OK;
}

// The work area is made on first use and kept for later operations. Only these three fields are
// reset; the others keep what the previous operation left.
uint16_t AddResetWorkArea(AddendaFileList* list) {
    if (list->work == nullptr) {
        list->work = static_cast<AddWorkArea*>(MemCalloc(1, sizeof(AddWorkArea)));
        if (list->work == nullptr) return ADD_RC_NO_MEMORY;
    }
    list->work->headerDirty = 0;
    list->work->replace = 0;
    list->work->entrySize = 0;
    return ADD_RC_OK;
}

// The name counts only when `id` is 0 and a name is given; otherwise the ids are compared and the
// name is ignored. An empty list gives null.
AddendaFileNode* AddFindFileNode(const char* name, uint32_t id, AddendaFileNode* first) {
    for (AddendaFileNode* node = first; node != nullptr; node = node->next) {
        if (id == 0 && name != nullptr) {
            if (std::strcmp(node->name, name) == 0) return node;
        } else if (node->id == id) {
            return node;
        }
    }
    return nullptr;
}

// Resets the position and the operation state only; the cache arrays and their sizes stay as they
// are.
void AddResetTree(AddendaTree& tree) {
    tree.ordinal = 0;
    tree.stampCounter = 0;
    tree.flags = 0;
    tree.options = 0;
    for (AddPathLevel& level : tree.path) level = AddPathLevel{};
    std::memset(tree.currentKey, 0, sizeof tree.currentKey);
    tree.level = -1;
}

AddendaFileNode* AddNewTree(const char* name, AddendaFileList* list, bool create, uint16_t cacheSize,
                            uint16_t* status) {
    std::FILE* file = AddOpenStream(name, create, true);
    if (file == nullptr) {
        *status = ADD_RC_OPEN;
        return nullptr;
    }
    return AddNewTreeOnStream(name, list, file, cacheSize, status);
}

// Takes over `file`: on success the node owns it, on failure it is closed here, so the caller must
// not close it in either case.
AddendaFileNode* AddNewTreeOnStream(const char* name, AddendaFileList* list, std::FILE* file, uint16_t cacheSize,
                                    uint16_t* status) {
    // The cache gets five entries beyond the requested size: a cacheSize of 20 makes 25.
    const size_t entries = static_cast<size_t>(cacheSize) + 5;
    auto* node = static_cast<AddendaFileNode*>(MemCalloc(1, sizeof(AddendaFileNode)));
    auto* tree = static_cast<AddendaTree*>(MemCalloc(1, sizeof(AddendaTree)));
    const size_t nameLength = std::strlen(name);
    char* nameCopy = static_cast<char*>(MemAlloc(nameLength + 1));
    bool buffers = false;
    if (tree != nullptr) {
        tree->buffers = static_cast<uint8_t**>(MemCalloc(entries, sizeof(uint8_t*)));
        tree->index = static_cast<AddCacheEntry*>(MemCalloc(entries, sizeof(AddCacheEntry)));
        buffers = tree->buffers != nullptr;
        // Stops at the first failed allocation, which leaves the remaining pointers null and
        // `buffers` false for the common check below.
        for (size_t i = 0; buffers && i < entries; ++i) {
            tree->buffers[i] = static_cast<uint8_t*>(MemCalloc(1, kAddPageSize));
            buffers = tree->buffers[i] != nullptr;
        }
        tree->cacheEntries = static_cast<uint16_t>(entries);  // FreeTree frees what was made
    }
    if (node == nullptr || tree == nullptr || nameCopy == nullptr || !buffers || tree->index == nullptr) {
        FreeTree(tree);
        MemFree(nameCopy);
        MemFree(node);
        platform::CloseStream(file);
        *status = ADD_RC_NO_MEMORY;
        return nullptr;
    }
    std::memcpy(nameCopy, name, nameLength + 1);
    tree->cacheLimit = tree->cacheEntries;
    AddResetTree(*tree);
    node->tree = tree;
    node->name = nameCopy;
    node->file = file;
    node->id = NextId(*list);
    // A new node becomes the first of an empty list, else the second.
    if (list->first == nullptr) {
        list->first = node;
    } else {
        // The head keeps its place, so adding A, B and C in turn gives the order A, C, B.
        node->next = list->first->next;
        list->first->next = node;
    }
    *status = ADD_RC_OK;
    return node;
}

// Walking the links rather than the nodes lets the head and a later node be unlinked the same way.
// Nothing is flushed here, and the node is gone even when the answer is ADD_RC_WRITE.
uint16_t AddRemoveNode(AddendaFileList* list, AddendaFileNode* node) {
    for (AddendaFileNode** link = &list->first; *link != nullptr; link = &(*link)->next) {
        if (*link == node) {
            *link = node->next;
            break;
        }
    }
    uint16_t status = ADD_RC_OK;
    if (node->file != nullptr && !platform::CloseStream(node->file)) status = ADD_RC_WRITE;
    FreeTree(node->tree);
    MemFree(node->name);
    MemFree(node);
    return status;
}

uint16_t AddCloseFile(AddendaFileList* list, uint32_t id) {
    if (list == nullptr) return ADD_RC_NULL_HANDLE;
    if (AddResetWorkArea(list) != ADD_RC_OK) return ADD_RC_NO_MEMORY;
    AddendaFileNode* node = AddFindFileNode(nullptr, id, list->first);
    if (node == nullptr) return ADD_RC_NOT_FOUND;
    if (node->tree->broken) {
        // Writing the rest of a half-made change would not mend it.
        AddRemoveNode(list, node);
        return ADD_RC_WRITE;
    }
    // The flush has to come before the removal, which frees the cache buffers holding the
    // unwritten pages.
    uint16_t status = AddFlushCache(*node->tree, node->file);
    if (status != ADD_RC_OK) return status;  // the file stays open with its changes
    // Unlike after a failed flush, an ADD_RC_WRITE from here means the file has left the list, and
    // its id is no longer found.
    return AddRemoveNode(list, node);
}

}  // namespace nlp
