// lists.h -- the singly linked lists the game keeps its records on (each record has a `next`).
#pragma once

// Takes `node` off the list that starts at `head`; false when it is not on it.
template <class Node> bool unlink_node(Node *&head, Node *node)
{
    for (Node **link = &head; *link; link = &(*link)->next)
        if (*link == node) {
            *link = node->next;
            return true;
        }
    return false;
}

// How many records the list that starts at `first` holds.
template <class Node> int list_length(const Node *first)
{
    int n = 0;
    for (const Node *r = first; r; r = r->next)
        n++;
    return n;
}
