/*
 * Declares at compile time every skin image with the size and alpha flag it is drawn with, as an
 * array of plain records and its element count.
 */
#ifndef IMAGELIST_H
#define IMAGELIST_H

#include <iterator>

// The images of the skin, in the order of the compiled table, with the size
// and alpha channel each is drawn with. The skin painter draws exactly these,
// the tests expect them, and the build takes the names and their order from
// this file: keep one image per line, written as below.
struct ListedImage
{
    // Spelled exactly as the image is named, capital letters included, as in Warning.png.
    const char* name;
    // Width and height in pixels; a decoded image of this size holds width times height times 4
    // pixel bytes, for gradient.png 276 * 136 * 4 = 150144.
    int width;
    int height;
    // Only six entries set it: the two logos, the two groove ends, folder.png and folders.png; the
    // others are drawn opaque.
    bool alpha;
};

// Being inline constexpr, the array is one object shared by every file that includes this header
// and is usable in constant expressions. The entries are not in alphabetical order: the logos sit
// before the pin images, and Warning, folder and folders come last.
inline constexpr ListedImage listedImages[] = {
    {"arrows.png", 55, 8, false},
    {"borderbottom.png", 2, 7, false},
    {"borderleft.png", 17, 10, false},
    {"borderright.png", 17, 10, false},
    {"bordertop.png", 2, 7, false},
    {"bottomleft.png", 17, 7, false},
    {"bottomright.png", 17, 7, false},
    {"button_active_borderbottom.png", 1, 3, false},
    {"button_active_borderleft.png", 3, 1, false},
    {"button_active_borderright.png", 3, 1, false},
    {"button_active_bordertop.png", 1, 3, false},
    {"button_active_bottomleft.png", 8, 7, false},
    {"button_active_bottomright.png", 8, 7, false},
    {"button_active_gradient.png", 87, 15, false},
    {"button_active_topleft.png", 8, 7, false},
    {"button_active_topright.png", 8, 7, false},
    {"button_inactive_borderbottom.png", 1, 3, false},
    {"button_inactive_borderleft.png", 3, 1, false},
    {"button_inactive_borderright.png", 3, 1, false},
    {"button_inactive_bordertop.png", 1, 3, false},
    {"button_inactive_bottomleft.png", 8, 7, false},
    {"button_inactive_bottomright.png", 8, 7, false},
    {"button_inactive_gradient.png", 87, 15, false},
    {"button_inactive_topleft.png", 8, 7, false},
    {"button_inactive_topright.png", 8, 7, false},
    {"button_pressed_borderbottom.png", 1, 3, false},
    {"button_pressed_borderleft.png", 3, 1, false},
    {"button_pressed_borderright.png", 3, 1, false},
    {"button_pressed_bordertop.png", 1, 3, false},
    {"button_pressed_bottomleft.png", 8, 7, false},
    {"button_pressed_bottomright.png", 8, 7, false},
    {"button_pressed_gradient.png", 87, 15, false},
    {"button_pressed_topleft.png", 8, 7, false},
    {"button_pressed_topright.png", 8, 7, false},
    {"drive.png", 40, 40, false},
    {"frame_borderbottom.png", 1, 2, false},
    {"frame_borderleft.png", 2, 1, false},
    {"frame_borderright.png", 2, 1, false},
    {"frame_bordertop.png", 1, 2, false},
    {"frame_bottomleft.png", 5, 5, false},
    {"frame_bottomright.png", 5, 5, false},
    {"frame_gradient.png", 10, 10, false},
    {"frame_topleft.png", 5, 5, false},
    {"frame_topright.png", 5, 5, false},
    {"gradient.png", 276, 136, false},
    {"tolvalogosmall.png", 51, 22, true},
    {"tolvalogosmallwithtitle.png", 115, 40, true},
    {"pinleft.png", 15, 5, false},
    {"pinright.png", 15, 5, false},
    {"progressbarcontents_center.png", 1, 11, false},
    {"progressbarcontents_left.png", 5, 11, false},
    {"progressbarcontents_right.png", 8, 11, false},
    {"progressbargroove_center.png", 1, 15, false},
    {"progressbargroove_left.png", 5, 15, true},
    {"progressbargroove_right.png", 5, 15, true},
    {"topleft.png", 17, 7, false},
    {"topright.png", 17, 7, false},
    {"Warning.png", 27, 23, false},
    {"folder.png", 40, 40, true},
    {"folders.png", 40, 40, true},
};

// Counted from the initializer, currently 60, so adding or removing a line keeps the count right.
inline constexpr int listedImageCount = int(std::size(listedImages));

#endif
