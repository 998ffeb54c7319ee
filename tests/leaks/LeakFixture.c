/* Leaks exactly three blocks, each from a function of its own name: a GObject, a GLib string and
 * a plain malloc. The leak check runs it to prove that its options and suppressions still let a
 * leak through GLib be seen. */
#include <glib-object.h>
#include <stdio.h>
#include <stdlib.h>

static void* volatile kept[3];

__attribute__((noinline)) static void leak_one_gobject(void) {
    kept[0] = g_object_new(G_TYPE_OBJECT, NULL);
}
__attribute__((noinline)) static void leak_one_string(void) {
    kept[1] = g_strdup("leaked on purpose");
}
__attribute__((noinline)) static void leak_one_block(void) {
    kept[2] = malloc(48);
}

int main(void) {
    leak_one_gobject();
    leak_one_string();
    leak_one_block();
    /* Forgotten, so that only the leak check can find them. */
    for (int i = 0; i < 3; ++i)
        kept[i] = NULL;
    puts("three blocks leaked");
    return 0;
}
