// link_main.cpp -- the whole program of a layer's link check: it does
// nothing, and is never run; that it links is the check.
int main() { return 0; }
