/*
 * Packs a virtual key and its modifiers into one 16-bit value and converts that to text and back.
 * KeyText is the single source of key names: ShortCutToText puts the modifier prefixes before its
 * name, and TextToShortCut strips the prefixes and searches for the key whose KeyText matches the
 * rest.
 */
#include "Platform/Ui/ShortCut.h"

#include "Platform/Runtime/Strings.h"

namespace Ui
{

namespace
{

struct KeyName
{
    WORD Key;
    const wchar_t *Name;
};

// These names win over the system's, so they stay the same under every keyboard layout.
const KeyName keyNames[] = {
    {VK_BACK, L"BkSp"},  {VK_TAB, L"Tab"},     {VK_ESCAPE, L"Esc"},  {VK_RETURN, L"Enter"}, {VK_SPACE, L"Space"},
    {VK_PRIOR, L"PgUp"}, {VK_NEXT, L"PgDn"},   {VK_END, L"End"},     {VK_HOME, L"Home"},    {VK_LEFT, L"Left"},
    {VK_UP, L"Up"},      {VK_RIGHT, L"Right"}, {VK_DOWN, L"Down"},   {VK_INSERT, L"Ins"},   {VK_DELETE, L"Del"},
    {VK_OEM_PLUS, L"+"}, {VK_OEM_MINUS, L"-"}, {VK_OEM_COMMA, L","}, {VK_OEM_PERIOD, L"."}, {VK_OEM_2, L"/"},
};

std::wstring KeyText(WORD key)
{
    for (const KeyName &k : keyNames)
        if (k.Key == key)
            return k.Name;
    // The virtual key codes of letters and digits equal their character codes.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return std::wstring(1, static_cast<wchar_t>(key));
    if (key >= VK_F1 && key <= VK_F24)
        return L"F" + std::to_wstring(key - VK_F1 + 1);
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9)
        return L"Num " + std::to_wstring(key - VK_NUMPAD0);
    // Other keys take the system's name, which depends on the keyboard layout; GetKeyNameTextW
    // expects the scan code from bit 16 up. A key without a name gives an empty text.
    UINT scan = MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    wchar_t buf[64];
    if (scan && GetKeyNameTextW(static_cast<LONG>(scan << 16), buf, 64) > 0)
        return buf;
    return {};
}

} // namespace

TShortCut ShortCut(WORD key, TShiftState shift)
{
    // A code above one byte would spill into the modifier bits, so it gives 0, the same as no
    // shortcut.
    if (key & 0xFF00)
        return 0;
    TShortCut sc = static_cast<TShortCut>(key & 0xFF);
    if (shift & ssShift)
        sc |= scShift;
    if (shift & ssCtrl)
        sc |= scCtrl;
    if (shift & ssAlt)
        sc |= scAlt;
    return sc;
}

void ShortCutToKey(TShortCut shortCut, WORD &key, TShiftState &shift)
{
    key = static_cast<WORD>(shortCut & 0xFF);
    shift = 0;
    if (shortCut & scShift)
        shift |= ssShift;
    if (shortCut & scCtrl)
        shift |= ssCtrl;
    if (shortCut & scAlt)
        shift |= ssAlt;
}

std::wstring ShortCutToText(TShortCut shortCut)
{
    std::wstring name = KeyText(static_cast<WORD>(shortCut & 0xFF));
    // Modifiers without a nameable key give an empty text, not a bare "Ctrl+".
    if (name.empty())
        return {};
    std::wstring prefix;
    if (shortCut & scShift)
        prefix += L"Shift+";
    if (shortCut & scCtrl)
        prefix += L"Ctrl+";
    if (shortCut & scAlt)
        prefix += L"Alt+";
    return prefix + name;
}

TShortCut TextToShortCut(std::wstring_view text)
{
    TShortCut mods = 0;
    std::wstring rest(text);
    for (;;)
    {
        // Prefixes are taken in any order. The size checks leave at least one character for the
        // key, so "Ctrl++" becomes Ctrl with "+". "Shift+Ctrl+W" gives 0x2000 | 0x4000 | 0x57 =
        // 0x6057.
        if (Rtl::StartsText(L"Shift+", rest) && rest.size() > 6)
            mods |= scShift, rest.erase(0, 6);
        else if (Rtl::StartsText(L"Ctrl+", rest) && rest.size() > 5)
            mods |= scCtrl, rest.erase(0, 5);
        else if (Rtl::StartsText(L"Alt+", rest) && rest.size() > 4)
            mods |= scAlt, rest.erase(0, 4);
        else
            break;
    }
    if (rest.empty())
        return 0;
    // Where two keys share a name, the lower code is found first and wins.
    for (WORD key = 1; key < 0xFF; ++key)
    {
        std::wstring name = KeyText(key);
        if (!name.empty() && Rtl::SameText(name, rest))
            return static_cast<TShortCut>(mods | key);
    }
    return 0;
}

} // namespace Ui
