// Prints a window's bounding and input shapes, which xwininfo cannot show for input:
//
//   shape_query WINDOW-ID
//   bounding shaped=0|1 rects=x,y,w,h;x,y,w,h...
//   input rects=x,y,w,h;...
//
// Rectangles are in window coordinates; an unshaped kind lists the window's whole area.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <xcb/shape.h>
#include <xcb/xcb.h>

namespace {

void printKind(xcb_connection_t* c, xcb_window_t w, xcb_shape_kind_t kind, const char* name,
               const char* shaped)
{
    xcb_shape_get_rectangles_reply_t* reply =
        xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, w, kind), nullptr);
    if (!reply) {
        std::printf("%s error\n", name);
        return;
    }
    std::string rects;
    const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply);
    const int n = xcb_shape_get_rectangles_rectangles_length(reply);
    for (int i = 0; i < n; ++i) {
        if (!rects.empty()) rects += ';';
        rects += std::to_string(r[i].x) + ',' + std::to_string(r[i].y) + ',' + std::to_string(r[i].width) +
                 ',' + std::to_string(r[i].height);
    }
    std::printf("%s %srects=%s\n", name, shaped, rects.c_str());
    std::free(reply);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: shape_query WINDOW-ID\n", stderr);
        return 2;
    }
    const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fputs("cannot connect to the X server\n", stderr);
        return 1;
    }
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
    if (!shape || !shape->present) {
        std::fputs("no SHAPE extension\n", stderr);
        return 1;
    }
    xcb_shape_query_extents_reply_t* extents =
        xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, window), nullptr);
    if (!extents) {
        std::fputs("no such window\n", stderr);
        return 1;
    }
    printKind(c, window, XCB_SHAPE_SK_BOUNDING, "bounding",
              extents->bounding_shaped ? "shaped=1 " : "shaped=0 ");
    // The extents reply says nothing of the input shape; an unset one is the window's rectangle.
    printKind(c, window, XCB_SHAPE_SK_INPUT, "input", "");
    std::free(extents);
    xcb_disconnect(c);
    return 0;
}
