#pragma once

#include <QSize>
#include <array>

// The pictures of the program at work that the read-me shows: made by the screenshots tool from the demo
// installation into docs/, each grabbed at `window` and saved at `saved`.
struct ReadmePicture {
    const char* file;
    QSize window;
    QSize saved;
};

inline const std::array<ReadmePicture, 3> readmePictures{{
    {"kadry.png", {1280, 760}, {960, 570}},
    {"karta-pojazdu.png", {900, 640}, {720, 512}},
    {"podglad-wydruku.png", {1100, 760}, {825, 570}},
}};
