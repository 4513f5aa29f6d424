/*
 * Loads the launcher's layout document and keeps it in the Layout, so that SaveNetType can edit it
 * and SaveLayout can write it back. ReadLayout resets the values, loads the file, fills
 * LayoutValues from the children of "root", and then requires lineSelectDlg and loads the string
 * table. Every reader keeps a field's default when its attribute is absent. LoadLayout wraps
 * ReadLayout and turns a failure into a message box built by LayoutErrorText.
 */
#include "launcher/app/layout_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "common/launcher_log.h"
#include "common/xml_file.h"
#include "launcher/app/string_table_loader.h"
#include "launcher/update/string_table.h"
#include "platform/message_box.h"

namespace {

// The leading digits of the text (with a sign), 0 when there are none.
int32_t LeadingNumber(const char* text) {
  // strtoll stops at the first non-digit: "12abc" gives 12, and "abc" gives 0. Values outside 32
  // bits are clamped to INT32_MAX or INT32_MIN.
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void ReadText(const TiXmlElement* e, const char* name, std::string& out) {
  if (const char* value = e->Attribute(name)) out = value;
}

// A picture or strip path: program folder + the file's text.
void ReadPath(const TiXmlElement* e, const char* name, const std::string& folder, std::string& out) {
  const char* value = e->Attribute(name);
  // An empty attribute also keeps the old value. The folder is joined without a separator, as in
  // LayoutFilePath.
  if (value && *value) out = folder + value;
}

// Numbers that the text does not hold keep their defaults.
void ReadPair(const TiXmlElement* e, const char* name, int& x, int& y) {
  const char* value = e->Attribute(name);
  if (!value) return;
  // sscanf leaves unconverted targets untouched, so "10" sets x to 10 and y keeps its value. The
  // blank in the format also accepts "10,20".
  int v[2] = {x, y};
  std::sscanf(value, "%d, %d", &v[0], &v[1]);
  x = v[0];
  y = v[1];
}

void ReadRect(const TiXmlElement* e, const char* name, LayoutRect& rect) {
  const char* value = e->Attribute(name);
  if (!value) return;
  // Numbers that are not converted keep the rectangle's current values.
  std::sscanf(value, "%d, %d, %d, %d", &rect.a, &rect.b, &rect.c, &rect.d);
}

void ReadTriple(const TiXmlElement* e, const char* name, int (&rgb)[3]) {
  const char* value = e->Attribute(name);
  if (!value) return;
  std::sscanf(value, "%d, %d, %d", &rgb[0], &rgb[1], &rgb[2]);
}

void ReadPicture(const TiXmlElement* root, const char* element, const std::string& folder,
                 LayoutPicture& picture) {
  const TiXmlElement* e = root->FirstChildElement(element);
  if (!e) return;
  ReadPath(e, "filepath", folder, picture.path);
  ReadRect(e, "rect", picture.rect);
}

LayoutButton ReadButton(const TiXmlElement* e, const std::string& folder) {
  LayoutButton button;
  ReadText(e, "name", button.name);
  ReadText(e, "tip", button.tip);
  ReadPath(e, "filepath", folder, button.picturePath);
  ReadText(e, "url", button.url);
  LayoutRect rect;
  ReadRect(e, "rect", rect);
  button.left = rect.a;
  button.top = rect.b;
  int count = 0;
  if (const char* value = e->Attribute("count")) std::sscanf(value, "%d", &count);
  // A strip needs at least one frame; the painter divides by the count.
  button.frameCount = count > 0 ? count : 4;
  if (e->Attribute("color")) {
    int rgb[3] = {0, 0, 0};
    ReadTriple(e, "color", rgb);
    // Alpha 0xFF over red, green and blue: "255, 128, 0" gives 0xFFFF8000. Without a color
    // attribute, labelColor keeps its default.
    button.labelColor = 0xFF000000u + static_cast<uint32_t>(rgb[0]) * 65536u +
                        static_cast<uint32_t>(rgb[1]) * 256u + static_cast<uint32_t>(rgb[2]);
  }
  ReadText(e, "confirm_string", button.confirmText);
  return button;
}

// A list starts at its first `btn` child and takes every following sibling.
template <typename Visit>
void ForEachEntry(const TiXmlElement* list, Visit visit) {
  if (!list) return;
  for (const TiXmlElement* e = list->FirstChildElement("btn"); e; e = e->NextSiblingElement()) visit(e);
}

const char* UrlOf(const TiXmlElement* settings, const char* element, const char* attribute = "URL") {
  const TiXmlElement* e = settings->FirstChildElement(element);
  // Gives null both when the element is missing and when it lacks the attribute, so ReadUrl then
  // leaves its target unchanged.
  return e ? e->Attribute(attribute) : nullptr;
}

void ReadUrl(const TiXmlElement* settings, const char* element, std::string& out,
             const char* attribute = "URL") {
  if (const char* value = UrlOf(settings, element, attribute)) out = value;
}

void ReadUserSettings(const TiXmlElement* settings, LayoutValues& v) {
  // For this element the value is read from "path" rather than "URL".
  ReadUrl(settings, "Game_EXE_Name", v.gameProgramPath, "path");
  ReadUrl(settings, "BulletinText", v.bulletinUrl, "NormalURL");
  ReadUrl(settings, "LobbyIni", v.lobbyIniUrl);
  char name[32];
  for (int i = 0; i < kLobbyPictureSlots; ++i) {
    // Element names are built from the slot index: LobbyPic0, LobbyPic1 and so on.
    std::snprintf(name, sizeof name, "LobbyPic%d", i);
    ReadUrl(settings, name, v.lobbyPictureUrls[i]);
  }
  for (int i = 0; i < kLobbyPictureSlots; ++i) {
    std::snprintf(name, sizeof name, "Lobby%d", i);
    ReadUrl(settings, name, v.lobbyActivityUrls[i]);
  }
  ReadUrl(settings, "ShopRecIni", v.shopRecIniUrl);
  for (int i = 0; i < kShopPictureSlots; ++i) {
    std::snprintf(name, sizeof name, "ShopRecPic%d", i);
    ReadUrl(settings, name, v.shopRecPictureUrls[i]);
  }
  ReadUrl(settings, "ActivityIni", v.activityIniUrl);
  for (int i = 0; i < kActivitySlots; ++i) {
    std::snprintf(name, sizeof name, "Activity_%d", i);
    ReadUrl(settings, name, v.activityUrls[i]);
  }
  // The same Patch element supplies two values from two attributes.
  ReadUrl(settings, "Patch", v.packageExtension, "postfix");
  ReadUrl(settings, "Patch", v.packageTypeId, "flag");
  ReadUrl(settings, "FullZipFile", v.fullPackageUrl);
}

void ReadValues(const TiXmlElement* root, const std::string& folder, LayoutValues& v) {
  if (const TiXmlElement* window = root->FirstChildElement("window")) {
    ReadText(window, "caption", v.caption);
    if (const char* id = window->Attribute("gameid")) v.gameId = LeadingNumber(id);
    ReadPath(window, "filepath", folder, v.backgroundPath);
  }
  ReadPicture(root, "imagefront", folder, v.front);
  ReadPicture(root, "imageinfo", folder, v.info);
  ReadPicture(root, "imagelobby", folder, v.lobby);
  for (int i = 0; i < kTextAreaCount; ++i) {
    const TiXmlElement* e = root->FirstChildElement(kTextAreaNames[i]);
    if (!e) continue;
    LayoutTextArea& area = v.textAreas[i];
    ReadPair(e, "position", area.x, area.y);
    ReadPair(e, "size", area.width, area.height);
    ReadText(e, "style", area.style);
    ReadTriple(e, "color", area.color);
    ReadTriple(e, "changecolor", area.changeColor);
  }
  if (const TiXmlElement* bar = root->FirstChildElement("progressbar")) {
    ReadPath(bar, "filepathback", folder, v.progressBackPath);
    ReadPath(bar, "filepathmid", folder, v.progressMidPath);
    // Only the first two numbers of the bar's rect are read, as its position.
    ReadPair(bar, "rect", v.progressX, v.progressY);
  }
  if (const TiXmlElement* browser = root->FirstChildElement("browser")) {
    ReadText(browser, "url", v.browserUrl);
    ReadRect(browser, "rect", v.browserRect);
  }
  // A button without a type attribute takes the previous type plus one: types "3", none, none give
  // 3, 4 and 5. An entry with a type already seen replaces the earlier one.
  int nextType = 0;
  ForEachEntry(root->FirstChildElement("Normalbutton"), [&](const TiXmlElement* e) {
    LayoutButton button = ReadButton(e, folder);
    button.type = nextType;
    if (const char* type = e->Attribute("type")) std::sscanf(type, "%d", &button.type);
    nextType = button.type + 1;
    v.buttons[button.type] = button;
  });
  ForEachEntry(root->FirstChildElement("Lobbybutton"), [&](const TiXmlElement* e) {
    LayoutButton button = ReadButton(e, folder);
    // Lobby buttons always lose any label colour read from their entry.
    button.labelColor = 0;
    v.lobbyButtons.push_back(button);
  });
  if (const TiXmlElement* settings = root->FirstChildElement("usersettings")) ReadUserSettings(settings, v);
}

PatchException ParseError(const std::string& path) {
  // Code 0, with the FILE_PARSE_ERROR text followed by the path.
  return PatchException(0, _tstringA(StringTable::Text("FILE_PARSE_ERROR") + path));
}

}  // namespace

std::string LayoutFilePath(const std::string& programFolder, const std::string& channelTag) {
  // Example: folder "C:\\Game\\" and tag "[[cn]]" give
  // "C:\\Game\\LauncherCfg\\NewLauncherCfg[[cn]].xml". An empty tag gives NewLauncherCfg.xml.
  return programFolder + "LauncherCfg\\NewLauncherCfg" + channelTag + ".xml";
}

bool ReadLayout(const std::string& path, const std::string& programFolder, Layout& layout,
                PatchException& error) {
  // Resets before loading, so a failed read leaves default values and no old document. The path is
  // set even then, so later saves know the file.
  layout.path = path;
  layout.values = LayoutValues();
  layout.document.Clear();
  if (!LoadXmlFile(layout.document, path)) {
    LauncherLog("layout file %s cannot be read: %s", path.c_str(), layout.document.ErrorDesc());
    error = ParseError(path);
    return false;
  }
  const TiXmlElement* root = layout.document.FirstChildElement("root");
  // A document without a root element counts as read, with default values and no string table
  // loaded.
  if (!root) return true;
  // Values are filled before the checks below, so after a later failure they are already in the
  // layout.
  ReadValues(root, programFolder, layout.values);
  if (!root->FirstChildElement("lineSelectDlg")) {
    LauncherLog("layout file %s has no lineSelectDlg element", path.c_str());
    error = ParseError(path);
    return false;
  }
  // Any false from LoadStringTable, whatever its cause, is logged as a missing stringtable.
  if (!LoadStringTable(root->FirstChildElement("stringtable"))) {
    LauncherLog("layout file %s has no stringtable element", path.c_str());
    error = ParseError(path);
    return false;
  }
  return true;
}

std::string LayoutErrorText(const PatchException& error) {
  // The template comes from a file: its conversions are filled in by hand,
  // and a template with any other conversion is shown as it stands.
  const std::string text = StringTable::Text("PATCH_EXCEPTION_ERROR_INFO");
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // A '%' at the very end has '\0' as its next character and so returns the template unchanged.
    char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (next == '%') {
      out += '%';
    } else if (next == 'd') {
      // Example: "code %d: %s" gives "code 0: " followed by the message from ParseError.
      out += std::to_string(error.GetCode());
    } else if (next == 's') {
      out += error.GetMessage();
    } else {
      return text;
    }
    // Skips the conversion letter that was just filled in.
    ++i;
  }
  return out;
}

bool LoadLayout(const std::string& path, const std::string& programFolder, Layout& layout) {
  PatchException error;
  if (ReadLayout(path, programFolder, layout, error)) return true;
  // The box's texts come from the string table, which may already be loaded from this file when
  // the failure came late.
  platform::ShowMessageBox(LayoutErrorText(error), StringTable::Text("ERROR"),
                           platform::MessageBoxButtons::Ok, platform::MessageBoxIcon::Error);
  return false;
}

bool SaveNetType(Layout& layout, const char* netType) {
  TiXmlElement* root = layout.document.FirstChildElement("root");
  if (!root) {
    LauncherLog("layout file %s has no root; network line not saved", layout.path.c_str());
    return false;
  }
  TiXmlElement* settings = root->FirstChildElement("usersettings");
  // Missing usersettings or netsettings elements are created and linked under their parent, so the
  // attribute always lands at root/usersettings/netsettings.
  if (!settings) settings = root->LinkEndChild(new TiXmlElement("usersettings"))->ToElement();
  TiXmlElement* net = settings->FirstChildElement("netsettings");
  if (!net) net = settings->LinkEndChild(new TiXmlElement("netsettings"))->ToElement();
  net->SetAttribute("nettype", netType);
  // Writes the whole document, so other edits made to it are saved too.
  return SaveLayout(layout);
}

bool SaveLayout(const Layout& layout) {
  if (SaveXmlFile(layout.document, layout.path)) return true;
  LauncherLog("layout file %s cannot be written", layout.path.c_str());
  return false;
}
