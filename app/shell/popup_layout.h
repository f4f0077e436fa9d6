// The notification popups' contents and places, apart from any window: the items of the call,
// message and voice-mail popups, the caller's description, and the stacking of popups above the
// notification area. The main window builds the toolkit's popups from these (mainfrm_popups.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace popup_ids {
// Item ids: 0 is the background and the title (dragging them moves the popup); below 10 the
// call popup, 10 to 19 the message popup, 20 and above the voice-mail popup.
constexpr int kCallState = 1;
constexpr int kCallCaller = 2;
constexpr int kCallClose = 3;
constexpr int kCallPanel = 4;
constexpr int kSmsPlain = 11;
constexpr int kSmsTotal = 12;
constexpr int kSmsClose = 13;
constexpr int kSmsPanel = 14;
constexpr int kSmsFirstCategory = 15;
constexpr int kVoiceNotice = 21;
constexpr int kVoiceCount = 22;
constexpr int kVoiceClose = 23;
constexpr int kVoicePanel = 24;
}  // namespace popup_ids

/** @brief Colours as 0x00BBGGRR, the way Windows keeps them. */
constexpr uint32_t PopupRgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16);
}

struct PopupRect {
    int left, top, right, bottom;
    bool operator==(const PopupRect &o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

enum class PopupItemKind { Background, Panel, Text, Title, CloseButton };

/** @brief One item of a popup, in popup coordinates. */
struct PopupItemLayout {
    PopupItemKind kind;
    PopupRect rect;
    std::string text;
    uint32_t textColor;
    uint32_t backColor;     // background and panel
    uint32_t borderColor;   // background and panel
    int id;
};

constexpr int kPopupWidth = 170;
constexpr int kPopupHeight = 130;

/** @brief Message counts by category, as the inbox gathered them (negative counts as absent). */
struct SmsCounts {
    int total, normal, interactive, urgent, emergency, page;
};

/**
 * @brief The caller line's description: "<name> (Mobile)" (or Home, Office) with the name
 * trimmed, "Anyone (...)" for an empty name; a description over 18 characters is cut to 17 and
 * "...". @p kind: 0 mobile, 1 home, 2 office; any other value gives an empty description.
 */
std::string CallerDescription(const std::string &name, int kind);

/** @brief The items of the incoming-call popup; the caller line only for a non-empty number. */
std::vector<PopupItemLayout> CallPopupItems(const std::string &stateLine, const std::string &description,
                                          const std::string &number, const std::string &title);

/**
 * @brief The items of the message popup: the plain line and the total when only normal
 * messages came, else a line per category present (urgent, emergency, page, interactive, normal).
 */
std::vector<PopupItemLayout> SmsPopupItems(const SmsCounts &counts, const std::string &totalText,
                                         const std::string &plainLine, const std::string &title);

/** @brief The items of the voice-mail popup; the count line only for a non-empty count text. */
std::vector<PopupItemLayout> VoiceMailPopupItems(const std::string &countText, const std::string &noticeLine,
                                               const std::string &title);

/**
 * @brief The bottom edge (anchor y) of a new popup of height @p h whose anchor is (x, y), moved
 * up above every open popup it would overlap (their rectangles, in screen coordinates), pass by
 * pass until a pass moves nothing. The horizontal place never changes.
 */
int StackPopup(int x, int y, int w, int h, const std::vector<PopupRect> &open);
