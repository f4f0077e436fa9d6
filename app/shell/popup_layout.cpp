// The notification popups' contents and places (see popup_layout.h).
#include "popup_layout.h"

#include <cctype>
#include <cstdio>

using namespace popup_ids;

namespace {

// Builds the item lists of the call, message and voice-mail popups as plain data and finds a free
// height for a new popup. Each of the three builders returns background, panel, text lines, title
// and close button in that order, using the small helpers for the shared geometry and colours. The
// builders and the stacking share no state, so they can be called in any order.
constexpr uint32_t kWhite = PopupRgb(255, 255, 255);
constexpr uint32_t kYellow = PopupRgb(255, 255, 0);
constexpr uint32_t kAlarm = PopupRgb(255, 50, 0);

PopupItemLayout Background(uint32_t back, uint32_t border)
{
    return {PopupItemKind::Background, {0, 0, kPopupWidth, kPopupHeight}, "", 0, back, border, 0};
}
PopupItemLayout Panel(uint32_t back, int id)
{
    // Leaves 5 pixels of background at the left, right and bottom of the 170 x 130 popup, and the
    // top 25 for the title.
    return {PopupItemKind::Panel, {5, 25, 165, 125}, "", 0, back, kYellow, id};
}
PopupItemLayout Line(int top, int bottom, const std::string &text, int id, uint32_t color = kYellow)
{
    return {PopupItemKind::Text, {0, top, kPopupWidth, bottom}, text, color, 0, 0, id};
}
PopupItemLayout Title(const std::string &text) { return {PopupItemKind::Title, {5, 0, 170, 25}, text, kWhite, 0, 0, 0}; }
PopupItemLayout Close(int id) { return {PopupItemKind::CloseButton, {151, 6, 164, 19}, "", 0, 0, 0, id}; }

std::string Trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    // The cast matters: isspace is undefined for negative values, which a plain char above 127 can
    // be.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// The format must hold exactly one %d; a result over 63 characters would be cut.
std::string Printf(const char *format, int value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

}  // namespace

std::string CallerDescription(const std::string &name, int kind)
{
    static const char *const kKinds[] = {" (Mobile)", " (Home)", " (Office)"};
    if (kind < 0 || kind > 2)
        return std::string();
    std::string who = Trim(name);
    if (who.empty())
        who = "Anyone";
    std::string text = who + kKinds[kind];
    // The kind counts towards the length and can be cut itself: "Christopher" with kind 0 makes 20
    // characters and becomes "Christopher (Mobi...", while a nine-letter name gives exactly 18 and
    // stays whole.
    if (text.size() > 18)
        text = text.substr(0, 17) + "...";
    return text;
}

std::vector<PopupItemLayout> CallPopupItems(const std::string &stateLine, const std::string &description,
                                          const std::string &number, const std::string &title)
{
    std::vector<PopupItemLayout> items;
    items.push_back(Background(PopupRgb(30, 120, 30), kYellow));
    items.push_back(Panel(PopupRgb(70, 130, 70), kCallPanel));
    items.push_back(Line(50, 90, stateLine, kCallState));
    if (!number.empty())
        items.push_back(Line(70, 110, description + "\n\n[" + number + "]", kCallCaller));
    items.push_back(Title(title));
    items.push_back(Close(kCallClose));
    return items;
}

std::vector<PopupItemLayout> SmsPopupItems(const SmsCounts &c, const std::string &totalText,
                                         const std::string &plainLine, const std::string &title)
{
    // The order here is the order of the lines on the popup.
    struct Category {
        int count;
        const char *format;
        uint32_t color;
    } const categories[] = {
        {c.urgent, "Urgent SMS %d", kAlarm},       {c.emergency, "Emergency SMS %d", kAlarm},
        {c.page, "Page SMS %d", kYellow},          {c.interactive, "Interactive SMS %d", kYellow},
        {c.normal, "Normal SMS %d", kYellow},
    };
    // Top and bottom of each line by the number of lines.
    static const int kLines[5][5][2] = {
        {{80, 100}},
        {{59, 79}, {80, 100}},
        {{38, 58}, {59, 79}, {80, 100}},
        {{33, 53}, {51, 71}, {69, 89}, {87, 107}},
        {{30, 50}, {45, 65}, {60, 80}, {75, 95}, {90, 110}},
    };

    const bool alarm = c.urgent > 0 || c.emergency > 0;
    std::vector<PopupItemLayout> items;
    items.push_back(alarm ? Background(kAlarm, kAlarm) : Background(PopupRgb(211, 162, 44), kYellow));
    items.push_back(Panel(PopupRgb(163, 147, 92), kSmsPanel));
    // Also true when no count is positive, so the plain line then appears as well.
    const bool onlyNormal = c.urgent <= 0 && c.emergency <= 0 && c.page <= 0 && c.interactive <= 0;
    if (onlyNormal) {
        items.push_back(Line(70, 90, plainLine, kSmsPlain));
        if (!totalText.empty())
            items.push_back(Line(90, 110, "[" + totalText + "]", kSmsTotal));
    } else {
        // At least one category is positive in this branch, so n is 1 to 5 and n - 1 is a valid
        // row of kLines.
        int n = 0;
        for (const Category &cat : categories)
            n += cat.count > 0 ? 1 : 0;
        int line = 0;
        for (const Category &cat : categories) {
            if (cat.count <= 0)
                continue;
            // Place and id follow the line's position, not its category: with 2 urgent and 3
            // normal, urgent gets 59 to 79 and id 15, normal 80 to 100 and id 16.
            items.push_back(Line(kLines[n - 1][line][0], kLines[n - 1][line][1], Printf(cat.format, cat.count),
                                 kSmsFirstCategory + line, cat.color));
            ++line;
        }
        if (!totalText.empty())
            items.push_back(Line(105, 125, "[" + totalText + "]", kSmsTotal));
    }
    items.push_back(Title(title));
    items.push_back(Close(kSmsClose));
    return items;
}

std::vector<PopupItemLayout> VoiceMailPopupItems(const std::string &countText, const std::string &noticeLine,
                                               const std::string &title)
{
    std::vector<PopupItemLayout> items;
    items.push_back(Background(PopupRgb(30, 120, 120), kYellow));
    items.push_back(Panel(PopupRgb(70, 130, 130), kVoicePanel));
    // Notice and count take the same places as the message popup's plain line and total.
    items.push_back(Line(70, 90, noticeLine, kVoiceNotice));
    if (!countText.empty())
        items.push_back(Line(90, 110, "[" + countText + "]", kVoiceCount));
    items.push_back(Title(title));
    items.push_back(Close(kVoiceClose));
    return items;
}

int StackPopup(int x, int y, int w, int h, const std::vector<PopupRect> &open)
{
    // One pass is not enough because the rectangles come in no particular order. With y 700, h 130
    // and popups at 440 to 570 and then 570 to 700 in the same column, the first pass moves y to
    // 570, the second to 440, and the third moves nothing.
    bool moved = true;
    while (moved) {
        moved = false;
        for (const PopupRect &r : open) {
            const PopupRect c = {x - w, y - h, x, y};
            // Strict comparisons let popups touch edge to edge, so one moved onto r.top no longer
            // overlaps r. An overlap needs r.top below y in value, so each move lowers y and the
            // loop ends.
            const bool overlaps = c.left < r.right && r.left < c.right && c.top < r.bottom && r.top < c.bottom;
            if (overlaps) {
                y = r.top;
                moved = true;
            }
        }
    }
    return y;
}
