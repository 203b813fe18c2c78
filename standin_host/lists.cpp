// Host lists: the singly linked HostList nodes that the deliverables walk.
//
// Lists made by list_add_item (and the selection lists the host hands out)
// belong to whoever asked for them and are freed with list_free. The host
// remembers each such list's head and tail, so appending is constant time and
// list_add_item/list_free can refuse lists the host owns itself (vertex,
// surface, child and corner lists), which a deliverable must never change.
#include <unordered_map>

#include "host_state.h"

namespace standin {
namespace {

std::unordered_map<HostList *, HostList *> &loose_lists()
{
    return scene().loose_lists;
}

void free_nodes(HostList *node)
{
    while (node) {
        HostList *next = node->next;
        delete node;
        node = next;
    }
}

}  // namespace

void free_loose_lists()
{
    for (auto &entry : loose_lists()) {
        free_nodes(entry.first);
    }
    loose_lists().clear();
}

int loose_list_count_internal()
{
    return static_cast<int>(loose_lists().size());
}

}  // namespace standin

using namespace standin;

extern "C" int list_count(HostList *list)
{
    int count = 0;
    for (; list; list = list->next) {
        ++count;
    }
    return count;
}

extern "C" int list_index(HostList *list, void *item)
{
    if (!list) {
        return -1;
    }
    // An object's own vertex list: the host knows every vertex's number.
    auto head = scene().vertex_list_heads.find(list);
    if (head != scene().vertex_list_heads.end()) {
        const auto &numbers = head->second->vertex_numbers;
        auto found = numbers.find(item);
        return found == numbers.end() ? -1 : found->second;
    }
    int index = 0;
    for (; list; list = list->next, ++index) {
        if (list->item == item) {
            return index;
        }
    }
    return -1;
}

extern "C" void list_add_item(HostList **list, void *item)
{
    if (!list) {
        return;
    }
    auto &lists = loose_lists();
    HostList *node = new HostList{item, nullptr};
    if (!*list) {
        *list = node;
        lists[node] = node;
        return;
    }
    auto entry = lists.find(*list);
    if (entry == lists.end()) {
        delete node;
        host_fault("list_add_item", "refused: not a list made by list_add_item");
        return;
    }
    entry->second->next = node;
    entry->second = node;
}

extern "C" void list_free(HostList **list)
{
    if (!list || !*list) {
        return;
    }
    auto &lists = loose_lists();
    auto entry = lists.find(*list);
    if (entry == lists.end()) {
        host_fault("list_free", "refused: not a list made by list_add_item");
    } else {
        free_nodes(entry->first);
        lists.erase(entry);
    }
    *list = nullptr;
}
