// path_linear.cpp -- the reference path finder with linear lists.
#include "path_linear.h"
#include <vector>
#include "sim/pathfind.h"
#include "world/grid.h"

// Searches the 8-neighbour grid best node first, with two linked lists that each begin with an
// empty head node. ref_path_find moves the front of ref_open to ref_closed, then adds or improves
// its neighbours. Both lists stay allocated after a search, found or not, and the next search
// overwrites the pointers, so read the path and pass each list to ref_free before then.
PathNode *ref_open, *ref_closed;

namespace {

PathNode *ref_node(int x, int y, int g, int gx, int gy, PathNode *parent)
{
    PathNode *n = new PathNode{};
    n->x = x;
    n->y = y;
    n->cell = cell_index(x, y);
    n->g = g;
    // Squared distance, not a step count: from (2, 3) to (5, 7) it is 9 + 16 = 25, though 4 steps
    // suffice on open ground. The path found therefore need not be the shortest.
    n->h = (x - gx) * (x - gx) + (y - gy) * (y - gy);
    n->f = g + n->h;
    n->parent = parent;
    return n;
}

PathNode *ref_find(PathNode *head, int cell)
{
    for (PathNode *n = head->next; n; n = n->next)
        if (n->cell == cell)
            return n;
    return nullptr;
}

void ref_insert(PathNode *n)
{
    PathNode *p = ref_open;
    // Stops at the first node whose f is not smaller, so among equals the newest is taken first.
    while (p->next && p->next->f < n->f)
        p = p->next;
    n->next = p->next;
    p->next = n;
}

void ref_child(PathNode *best, PathNode *c)
{
    for (PathNode *&slot : best->children)
        if (!slot) {
            slot = c;
            return;
        }
}

// Carries a lower g down the child links with its own stack instead of recursion. Only a strict
// drop is followed, so rings of links come to an end: below a node with g 3, a child at 6 becomes
// 4 and is pushed, while a child at 4 is left alone.
void ref_propagate(PathNode *n)
{
    std::vector<PathNode *> stack;
    auto visit = [&](PathNode *from) {
        for (PathNode *k : from->children) {
            // ref_child fills the slots from the front, so the first null ends the children.
            if (!k)
                break;
            if (from->g + 1 < k->g) {
                k->g = from->g + 1;
                k->f = k->h + k->g;
                k->parent = from;
                stack.push_back(k);
            }
        }
    };
    visit(n);
    while (!stack.empty()) {
        PathNode *f = stack.back();
        stack.pop_back();
        visit(f);
    }
}

} // namespace

void ref_free(PathNode *head)
{
    while (head) {
        PathNode *next = head->next;
        delete head;
        head = next;
    }
}

PathNode *ref_path_find(int sx, int sy, int gx, int gy)
{
    static const int nx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
    static const int ny[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
    int goal = cell_index(gx, gy);
    ref_open = new PathNode{};
    ref_closed = new PathNode{};
    ref_open->next = ref_node(sx, sy, 0, gx, gy, nullptr);
    for (;;) {
        PathNode *best = ref_open->next;
        if (!best)
            return nullptr;
        ref_open->next = best->next;
        // Filed before the goal test, so the node returned belongs to ref_closed; its parent links
        // lead back to the start, whose parent is null.
        best->next = ref_closed->next;
        ref_closed->next = best;
        if (best->cell == goal)
            return best;
        for (int i = 0; i < 8; i++) {
            int x = best->x + nx[i], y = best->y + ny[i];
            if (!cell_inside(x, y) || !cell_is_free(x, y))
                continue;
            int g = best->g + 1, c = cell_index(x, y);
            if (PathNode *o = ref_find(ref_open, c)) {
                ref_child(best, o);
                if (g < o->g) {
                    o->parent = best;
                    o->g = g;
                    o->f = g + o->h;
                }
            } else if (PathNode *o = ref_find(ref_closed, c)) {
                ref_child(best, o);
                if (g < o->g) {
                    o->parent = best;
                    o->g = g;
                    o->f = g + o->h;
                    ref_propagate(o);
                }
            } else {
                PathNode *n = ref_node(x, y, g, gx, gy, best);
                ref_insert(n);
                ref_child(best, n);
            }
        }
    }
}

