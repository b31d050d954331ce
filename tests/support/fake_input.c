/* A hand for a headless KWin: pointer moves, buttons and keys sent through KWin's fake-input
 * protocol, read one command a line from standard input. KWin grants the protocol only to a
 * program whose desktop file names it (X-KDE-Wayland-Interfaces), by the executable's real path,
 * so the rig runs this as the session's own user from a copy whose path that file gives.
 *
 * Commands:
 *   move <x> <y>          pointer to an absolute position, in the desktop's logical pixels
 *   motion <dx> <dy>      pointer by a relative step
 *   button <code> <0|1>   a button by its evdev code (BTN_LEFT 272, BTN_RIGHT 273, BTN_MIDDLE 274)
 *   key <code> <0|1>      a key by its evdev code (KEY_F1 59, KEY_A 30)
 *   axis <0|1> <value>    a wheel step (0 vertical, 1 horizontal)
 *   sync                  waits until KWin has handled every request before it, then prints "ok"
 * It prints "ready" once KWin offered the protocol, and "refused" and ends when it did not. */
#include "fake-input-client-protocol.h"

#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

static struct org_kde_kwin_fake_input* fakeInput;

static void global(void* data, struct wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fakeInput = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

static void globalRemove(void* data, struct wl_registry* registry, uint32_t name) {
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registryListener = {global, globalRemove};

static void answer(const char* line) {
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

int main(void) {
    struct wl_display* display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "fake-input: no Wayland display\n");
        return 1;
    }
    struct wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, NULL);
    wl_display_roundtrip(display);
    if (!fakeInput) {
        answer("refused");
        return 2;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "glintdeck tests", "input for end-to-end tests");
    if (wl_display_roundtrip(display) < 0) {
        answer("refused");
        return 2;
    }
    answer("ready");

    char line[256];
    while (fgets(line, sizeof line, stdin)) {
        double a = 0;
        double b = 0;
        unsigned code = 0;
        unsigned state = 0;
        if (sscanf(line, "move %lf %lf", &a, &b) == 2)
            org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_double(a), wl_fixed_from_double(b));
        else if (sscanf(line, "motion %lf %lf", &a, &b) == 2)
            org_kde_kwin_fake_input_pointer_motion(fakeInput, wl_fixed_from_double(a), wl_fixed_from_double(b));
        else if (sscanf(line, "button %u %u", &code, &state) == 2)
            org_kde_kwin_fake_input_button(fakeInput, code, state);
        else if (sscanf(line, "key %u %u", &code, &state) == 2)
            org_kde_kwin_fake_input_keyboard_key(fakeInput, code, state);
        else if (sscanf(line, "axis %u %lf", &code, &a) == 2)
            org_kde_kwin_fake_input_axis(fakeInput, code, wl_fixed_from_double(a));
        else if (strncmp(line, "sync", 4) == 0) {
            if (wl_display_roundtrip(display) < 0) return 3;
            answer("ok");
            continue;
        } else {
            fprintf(stderr, "fake-input: unknown command: %s", line);
            continue;
        }
        if (wl_display_flush(display) < 0) return 3;
    }
    wl_display_disconnect(display);
    return 0;
}
