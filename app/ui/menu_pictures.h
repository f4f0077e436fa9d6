// Pictures beside the items of a popup menu.
#pragma once

#include <windows.h>

#include <cstddef>
#include <vector>

/**
 * @brief The pictures of one open popup menu: bitmaps of the language library set as the items'
 *        check-mark pictures (the same picture whether the item is checked or not), so the
 *        system draws them in the place of the check mark. The bitmaps are deleted with this
 *        object, so it must outlive the menu's tracking.
 */
class CMenuPictures {
public:
    /** @brief A menu command and the language library's bitmap shown beside it. */
    struct Item {
        UINT command;
        UINT bitmap;
    };

    CMenuPictures() = default;
    CMenuPictures(const CMenuPictures &) = delete;
    CMenuPictures &operator=(const CMenuPictures &) = delete;
    ~CMenuPictures();

    /**
     * @brief Gives every item of the table that the menu (or one of its sub-menus) holds its
     *        picture. A picture larger than the check mark's place is scaled down to it (the
     *        system draws no more of it); a bitmap the library does not have leaves its item
     *        plain.
     */
    void Set(HMENU menu, const Item *items, size_t count);
    template <size_t N>
    void Set(HMENU menu, const Item (&items)[N])
    {
        Set(menu, items, N);
    }

private:
    std::vector<HBITMAP> m_bitmaps;
};
