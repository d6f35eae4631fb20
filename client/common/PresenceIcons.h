#pragma once
// The contact image list (imglistContact): the presence dots, the marker and the
// multi-selection tick, drawn at run time so no picture files ship with the program.
// Indexes are OwnPresence::Icon.

#include <QPixmap>

class PresenceIcons {
public:
    static constexpr int Size = 16;

    // The 16 × 16 picture of that index; a null pixmap for an index the list does not use.
    static QPixmap icon(int index);
};
