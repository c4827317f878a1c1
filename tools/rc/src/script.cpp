/*
 * Compiles a resource script into a list of binary resources. The script is preprocessed into one
 * flat token list, which a recursive-descent parser walks with a single cursor, without ever
 * backtracking. Each statement yields a name, a type and a body, and the builder for that type
 * turns the body into bytes before they are stored. The current language and the icon id counter
 * carry over from one statement to the next, so statement order affects the result. The first
 * error throws CompileError and ends the run, so no partial result is returned.
 */
#include "script.h"

#include <strings.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "expression.h"
#include "preprocess.h"

namespace wevo::rc {
namespace {

namespace fs = std::filesystem;

// Bounds the recursion of MenuItems and VersionChildren, so a deeply nested script gives an error
// rather than exhausting the stack. Depth starts at 0, so 32 open levels pass and the 33rd is
// refused.
constexpr int kMaxNesting = 32;

// Memory options of old scripts; they mean nothing here.
constexpr const char* kMemoryOptions[] = {"PRELOAD", "LOADONCALL",  "MOVEABLE",
                                          "FIXED",   "DISCARDABLE", "PURE",
                                          "IMPURE",  "SHARED",      "NONSHARED"};

// Listed only so that the message can say "not supported" rather than "unknown". STRINGTABLE is
// absent because no name precedes it; Statement checks for it earlier.
constexpr const char* kUnsupportedTypes[] = {"ACCELERATORS", "CURSOR", "DIALOG",      "DIALOGEX",
                                             "DLGINIT",      "FONT",   "HTML",        "MENUEX",
                                             "MESSAGETABLE", "RCDATA", "TEXTINCLUDE", "TOOLBAR"};

bool SameWord(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

template <std::size_t N>
bool OneOf(const std::string& word, const char* const (&list)[N]) {
  return std::any_of(std::begin(list), std::end(list),
                     [&](const char* k) { return SameWord(word, k); });
}

// An empty name marks a numeric id, so a number and a name never match, even "5" and 5. Name
// rejects empty strings, which keeps that marker unambiguous.
bool SameName(const ResourceName& a, const ResourceName& b) {
  if (a.name.empty() != b.name.empty()) return false;
  return a.name.empty() ? a.id == b.id : strcasecmp(a.name.c_str(), b.name.c_str()) == 0;
}

std::string Describe(const ResourceName& n) {
  return n.name.empty() ? std::to_string(n.id) : "\"" + n.name + "\"";
}

Bytes ReadBinary(const fs::path& path, const Location& where) {
  std::string data = ReadWholeFile(path, where);
  return Bytes(data.begin(), data.end());
}

class Parser {
 public:
  // The end location is where errors are reported once the tokens have run out and there is no
  // token left to point at.
  Parser(std::vector<Token> tokens, Location end)
      : tokens_(std::move(tokens)), end_(std::move(end)) {}

  // Statement either consumes at least one token or throws, so this loop always finishes.
  void Run() {
    while (pos_ < tokens_.size()) Statement();
  }

  // Moves the list out, so call it once, after Run.
  std::vector<Resource> TakeResources() { return std::move(resources_); }
  const std::vector<fs::path>& pictures() const { return pictures_; }

 private:
  // ---- Token access ----

  bool AtEnd() const { return pos_ >= tokens_.size(); }
  // The reference stays valid after the cursor moves on, because tokens_ is not changed after
  // construction. Callers such as Statement rely on this when they keep a token while reading
  // further.
  const Token& Peek() const {
    if (AtEnd()) throw CompileError(end_, "unexpected end of script");
    return tokens_[pos_];
  }
  const Token& Next() {
    const Token& t = Peek();
    ++pos_;
    return t;
  }
  // Unlike Peek, this does not throw at the end of the script, so error paths can call it
  // anywhere.
  const Location& Here() const { return AtEnd() ? end_ : tokens_[pos_].where; }
  bool PeekWord(const char* word) const {
    return !AtEnd() && tokens_[pos_].kind == TokenKind::kIdentifier &&
           SameWord(tokens_[pos_].text, word);
  }
  bool PeekPunct(const char* p) const {
    return !AtEnd() && tokens_[pos_].kind == TokenKind::kPunct && tokens_[pos_].text == p;
  }
  bool AcceptPunct(const char* p) {
    if (!PeekPunct(p)) return false;
    ++pos_;
    return true;
  }
  [[noreturn]] void Unexpected(const char* wanted) const {
    if (AtEnd())
      throw CompileError(end_, std::string("expected ") + wanted + " before end of script");
    const Token& t = tokens_[pos_];
    std::string found = t.kind == TokenKind::kString ? "\"" + t.text + "\"" : t.text;
    throw CompileError(t.where, std::string("expected ") + wanted + ", found '" + found + "'");
  }
  // Words and braces are interchangeable, and a block opened with BEGIN may be closed with }.
  bool PeekBegin() const { return PeekWord("BEGIN") || PeekPunct("{"); }
  bool PeekEnd() const { return PeekWord("END") || PeekPunct("}"); }
  void ExpectBegin() {
    if (!PeekBegin()) Unexpected("BEGIN");
    ++pos_;
  }
  const Token& ExpectString(const char* what) {
    if (AtEnd() || tokens_[pos_].kind != TokenKind::kString) Unexpected(what);
    return tokens_[pos_++];
  }
  std::u16string Utf16(const Token& t) {
    auto text = Utf8ToUtf16(t.text);
    if (!text) throw CompileError(t.where, "string is not valid UTF-8");
    return *text;
  }
  // Macros are already expanded at this point, so an identifier where a number belongs is one that
  // was never defined. It gets its own message instead of the general "expected a number".
  Value Expression() {
    if (!StartsExpression(tokens_, pos_)) {
      if (!AtEnd() && tokens_[pos_].kind == TokenKind::kIdentifier) {
        throw CompileError(tokens_[pos_].where, "'" + tokens_[pos_].text + "' is not defined");
      }
      Unexpected("a number");
    }
    return ParseExpression(tokens_, pos_, end_);
  }
  std::uint16_t Word(const char* what) {
    // Taken before Expression moves the cursor, so a range error points at the start of the number
    // and not at what follows it.
    Location where = Here();
    Value v = Expression();
    if (v.number > 0xFFFF) {
      throw CompileError(
          where, std::string(what) + " " + std::to_string(v.number) + " does not fit in 16 bits");
    }
    return static_cast<std::uint16_t>(v.number);
  }

  // ---- Statements ----

  void Statement() {
    // Sets the language for the resources that follow, until the next such statement.
    if (PeekWord("LANGUAGE")) {
      ++pos_;
      language_ = Language();
      return;
    }
    // Must come before Name, which would otherwise take the word as the name of a resource.
    if (PeekWord("STRINGTABLE")) throw CompileError(Here(), "STRINGTABLE is not supported");
    Location where = Here();
    ResourceName name = Name();
    if (AtEnd() || tokens_[pos_].kind != TokenKind::kIdentifier) Unexpected("a resource type");
    const Token& type = Next();
    // Any number of these words may stand between the type and the body; they are skipped without
    // effect.
    while (!AtEnd() && tokens_[pos_].kind == TokenKind::kIdentifier &&
           OneOf(tokens_[pos_].text, kMemoryOptions)) {
      ++pos_;
    }
    if (SameWord(type.text, "BITMAP")) {
      Bitmap(name, where);
    } else if (SameWord(type.text, "ICON")) {
      Icon(name, where);
    } else if (SameWord(type.text, "MENU")) {
      Menu(name, where);
    } else if (SameWord(type.text, "VERSIONINFO")) {
      VersionInfo(name, where);
    } else if (OneOf(type.text, kUnsupportedTypes)) {
      throw CompileError(type.where, "resource type " + type.text + " is not supported");
    } else {
      throw CompileError(type.where, "unknown resource type '" + type.text + "'");
    }
  }

  std::uint16_t Language() {
    std::uint16_t primary = Word("language");
    if (!AcceptPunct(",")) Unexpected("','");
    std::uint16_t sub = Word("sublanguage");
    if (primary > 0x3FF || sub > 0x3F) {
      throw CompileError(Here(), "language out of range");
    }
    // The primary language fills the low 10 bits and the sublanguage the high 6, hence the limits
    // 0x3FF and 0x3F. LANGUAGE 9, 1 gives (1 << 10) | 9 = 0x0409.
    return static_cast<std::uint16_t>((sub << 10) | primary);
  }

  ResourceName Name() {
    const Token& t = Peek();
    if (StartsExpression(tokens_, pos_)) {
      Value v = Expression();
      if (v.number == 0 || v.number > 0xFFFF) {
        throw CompileError(t.where,
                           "resource id " + std::to_string(v.number) + " is outside 1 to 65535");
      }
      return {static_cast<std::uint16_t>(v.number), {}};
    }
    if (t.kind == TokenKind::kIdentifier) {
      // Words that belong inside a body are refused as names. Without this, a surplus END would be
      // read as the name of the next resource and the error would appear further on, at a
      // confusing place.
      if (SameWord(t.text, "BEGIN") || SameWord(t.text, "END") || SameWord(t.text, "MENUITEM") ||
          SameWord(t.text, "POPUP") || SameWord(t.text, "BLOCK") || SameWord(t.text, "VALUE")) {
        throw CompileError(t.where, "unexpected '" + t.text + "'");
      }
      ++pos_;
      return {0, t.text};
    }
    if (t.kind == TokenKind::kString) {
      ++pos_;
      if (t.text.empty()) throw CompileError(t.where, "empty resource name");
      // The conversion result is dropped; it only checks the text here, while the token's location
      // is still known. The name itself stays in UTF-8.
      if (!Utf8ToUtf16(t.text)) throw CompileError(t.where, "string is not valid UTF-8");
      return {0, t.text};
    }
    Unexpected("a resource name or number");
  }

  // Every resource enters the list through here. Type, name and language together must be unique,
  // so the same name may appear once per language. The error cites the place of the first
  // definition.
  void Add(std::uint16_t type, ResourceName name, std::uint16_t language, Bytes data,
           const Location& where) {
    for (const Resource& r : resources_) {
      if (r.type.id == type && SameName(r.name, name) && r.language == language) {
        throw CompileError(where, "duplicate resource " + Describe(name) + " (first at " +
                                      r.where.file + ":" + std::to_string(r.where.line) + ")");
      }
    }
    resources_.push_back({{type, {}}, std::move(name), language, std::move(data), where});
  }

  fs::path FileArgument() {
    const Token& t = ExpectString("a file name in quotes");
    if (t.text.empty()) throw CompileError(t.where, "empty file name");
    std::string portable = t.text;
    // Scripts often write Windows paths, and a backslash is not a separator on other systems.
    std::replace(portable.begin(), portable.end(), '\\', '/');
    fs::path path(portable);
    // Relative to the file that holds this token, not to the top script: "res\app.ico" in an
    // included sub/a.rc opens sub/res/app.ico.
    if (path.is_relative()) path = fs::path(t.where.file).parent_path() / path;
    // Recorded in absolute, normalized form so that CompileScript can compare it with the other
    // inputs. The caller gets the plainer path for opening the file and for messages.
    pictures_.push_back(fs::absolute(path).lexically_normal());
    return path;
  }

  void Bitmap(ResourceName name, const Location& where) {
    // Two locations are in play: this one, at the file name, is for errors about the file, while
    // the passed one, at the resource's name, is stored with the resource.
    Location at = Here();
    fs::path path = FileArgument();
    BitmapResult bmp = PackedDibFromBmp(ReadBinary(path, at));
    if (!bmp.error.empty()) throw CompileError(at, "'" + path.string() + "': " + bmp.error);
    Add(kRtBitmap, std::move(name), language_, std::move(bmp.dib), where);
  }

  // One ICON statement gives several resources: one per image, under ids counted across the whole
  // script, and a group under the script's own name that refers to them. If the first icon has 3
  // images they take ids 1 to 3, and the next icon starts at 4.
  void Icon(ResourceName name, const Location& where) {
    Location at = Here();
    fs::path path = FileArgument();
    IconFileResult icon = ReadIconFile(ReadBinary(path, at));
    if (!icon.error.empty()) throw CompileError(at, "'" + path.string() + "': " + icon.error);
    // Checks the last id this icon would use. With 65534 next, two images end at 65535 and fit;
    // three do not.
    if (next_icon_id_ + icon.images.size() - 1 > 0xFFFF) {
      throw CompileError(at, "too many icon images");
    }
    // Built before the loop, while the counter still holds the first image's id and the image data
    // has not been moved away.
    Bytes group = BuildIconGroup(icon.images, static_cast<std::uint16_t>(next_icon_id_));
    for (IconImage& image : icon.images) {
      Add(kRtIcon, {static_cast<std::uint16_t>(next_icon_id_++), {}}, language_,
          std::move(image.data), where);
    }
    Add(kRtGroupIcon, std::move(name), language_, std::move(group), where);
  }

  // ---- Menus ----

  void Menu(ResourceName name, const Location& where) {
    // A copy, so a LANGUAGE inside the menu's header applies to this menu alone and leaves the
    // script's current language as it was.
    std::uint16_t language = language_;
    while (!PeekBegin()) {
      if (PeekWord("LANGUAGE")) {
        ++pos_;
        language = Language();
      } else if (PeekWord("CHARACTERISTICS") || PeekWord("VERSION")) {
        ++pos_;
        // The value is parsed to move past it and then dropped.
        Expression();
      } else {
        Unexpected("BEGIN");
      }
    }
    std::vector<MenuItem> items = MenuItems(0);
    Add(kRtMenu, std::move(name), language, BuildMenu(items), where);
  }

  // Reads one block from BEGIN to its END, calling itself for each pop-up. A missing END cannot
  // loop forever: at the end of the tokens no branch matches and Unexpected throws.
  std::vector<MenuItem> MenuItems(int depth) {
    if (depth >= kMaxNesting) throw CompileError(Here(), "menu nested too deeply");
    // Kept for the "empty menu" error, which is only known once the cursor has passed END.
    Location begin = Here();
    ExpectBegin();
    std::vector<MenuItem> items;
    while (!PeekEnd()) {
      if (PeekWord("MENUITEM")) {
        ++pos_;
        items.push_back(MenuItemStatement());
      } else if (PeekWord("POPUP")) {
        ++pos_;
        MenuItem popup;
        popup.popup = true;
        popup.text = Utf16(ExpectString("the pop-up's text in quotes"));
        popup.flags = MenuOptions();
        popup.children = MenuItems(depth + 1);
        items.push_back(std::move(popup));
      } else {
        Unexpected("MENUITEM, POPUP or END");
      }
    }
    ++pos_;
    if (items.empty()) throw CompileError(begin, "empty menu");
    return items;
  }

  MenuItem MenuItemStatement() {
    MenuItem item;
    if (PeekWord("SEPARATOR")) {
      ++pos_;
      // A separator is an item left at its defaults, with no text, id or options read.
      return item;
    }
    item.text = Utf16(ExpectString("the item's text in quotes"));
    if (!AcceptPunct(",")) Unexpected("','");
    item.id = Word("menu item id");
    item.flags = MenuOptions();
    return item;
  }

  std::uint16_t MenuOptions() {
    static constexpr std::pair<const char*, std::uint16_t> kOptions[] = {
        {"GRAYED", kMfGrayed},       {"INACTIVE", kMfInactive},
        {"CHECKED", kMfChecked},     {"MENUBARBREAK", kMfMenuBarBreak},
        {"MENUBREAK", kMfMenuBreak}, {"HELP", kMfHelp}};
    std::uint16_t flags = 0;
    // Commas between options are optional, so "GRAYED, CHECKED" and "GRAYED CHECKED" set the same
    // two flags. The first token that is not an option ends the list and is left for the caller,
    // unless a comma came just before it, which is an error.
    for (;;) {
      bool comma = AcceptPunct(",");
      auto it = AtEnd() || tokens_[pos_].kind != TokenKind::kIdentifier
                    ? std::end(kOptions)
                    : std::find_if(std::begin(kOptions), std::end(kOptions), [&](const auto& o) {
                        return SameWord(tokens_[pos_].text, o.first);
                      });
      if (it == std::end(kOptions)) {
        if (comma) Unexpected("a menu option (GRAYED, INACTIVE, CHECKED, ...)");
        return flags;
      }
      ++pos_;
      flags |= it->second;
    }
  }

  // ---- Version blocks ----

  void VersionInfo(ResourceName name, const Location& where) {
    // The fields may come in any order; one that is repeated takes its last value, and one that is
    // left out keeps the default from FixedFileInfo.
    FixedFileInfo fixed;
    while (!PeekBegin()) {
      if (AtEnd() || tokens_[pos_].kind != TokenKind::kIdentifier) Unexpected("BEGIN");
      const Token& field = Next();
      if (SameWord(field.text, "FILEVERSION")) {
        VersionNumber(fixed.file_version_ms, fixed.file_version_ls);
      } else if (SameWord(field.text, "PRODUCTVERSION")) {
        VersionNumber(fixed.product_version_ms, fixed.product_version_ls);
      } else if (SameWord(field.text, "FILEFLAGSMASK")) {
        fixed.file_flags_mask = Expression().number;
      } else if (SameWord(field.text, "FILEFLAGS")) {
        fixed.file_flags = Expression().number;
      } else if (SameWord(field.text, "FILEOS")) {
        fixed.file_os = Expression().number;
      } else if (SameWord(field.text, "FILETYPE")) {
        fixed.file_type = Expression().number;
      } else if (SameWord(field.text, "FILESUBTYPE")) {
        fixed.file_subtype = Expression().number;
      } else {
        throw CompileError(field.where, "unknown VERSIONINFO statement '" + field.text + "'");
      }
    }
    std::vector<VersionNode> blocks = VersionChildren(0);
    Bytes data;
    // The builder knows nothing of script locations, so its length error is turned into a
    // CompileError at the resource's name.
    try {
      data = BuildVersionInfo(fixed, blocks);
    } catch (const std::length_error&) {
      throw CompileError(where, "version block larger than 65535 bytes");
    }
    Add(kRtVersion, std::move(name), language_, std::move(data), where);
  }

  // "a, b, c, d": four 16-bit parts, missing ones 0.
  void VersionNumber(std::uint32_t& ms, std::uint32_t& ls) {
    std::uint32_t parts[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4; ++i) {
      parts[i] = Word("version part");
      if (!AcceptPunct(",")) break;
      // Reached only when a comma follows the fourth part.
      if (i == 3) Unexpected("at most four version parts");
    }
    // Two parts are packed per 32-bit half, the earlier one on top: 1, 2, 3, 4 gives 0x00010002
    // and 0x00030004, and 1, 2 alone gives 0x00010002 and 0.
    ms = (parts[0] << 16) | parts[1];
    ls = (parts[2] << 16) | parts[3];
  }

  // Works like MenuItems, with BLOCK as the recursive case, except that an empty block is
  // accepted.
  std::vector<VersionNode> VersionChildren(int depth) {
    if (depth >= kMaxNesting) throw CompileError(Here(), "version block nested too deeply");
    ExpectBegin();
    std::vector<VersionNode> nodes;
    while (!PeekEnd()) {
      VersionNode node;
      if (PeekWord("BLOCK")) {
        ++pos_;
        node.is_block = true;
        node.key = Utf16(ExpectString("the block's name in quotes"));
        node.children = VersionChildren(depth + 1);
      } else if (PeekWord("VALUE")) {
        ++pos_;
        node.key = Utf16(ExpectString("the value's name in quotes"));
        VersionValue(node);
      } else {
        Unexpected("BLOCK, VALUE or END");
      }
      nodes.push_back(std::move(node));
    }
    ++pos_;
    return nodes;
  }

  // One string, or a list of numbers: 16-bit each, 32-bit with an L suffix.
  void VersionValue(VersionNode& node) {
    // The comma after the value's name is optional.
    AcceptPunct(",");
    if (!AtEnd() && tokens_[pos_].kind == TokenKind::kString) {
      node.is_text = true;
      node.text = Utf16(Next());
      if (PeekPunct(",")) throw CompileError(Here(), "VALUE takes one string or a list of numbers");
      return;
    }
    // Runs at least once, so a VALUE with nothing after its name is an error, as is a trailing
    // comma.
    do {
      if (!AtEnd() && tokens_[pos_].kind == TokenKind::kString) {
        throw CompileError(Here(), "VALUE takes one string or a list of numbers");
      }
      Location where = Here();
      Value v = Expression();
      int bytes = v.is_long ? 4 : 2;
      // An oversized number without the suffix is refused rather than silently cut to its low 16
      // bits.
      if (!v.is_long && v.number > 0xFFFF) {
        throw CompileError(where, "value " + std::to_string(v.number) +
                                      " does not fit in 16 bits (an L suffix makes it 32)");
      }
      // Low byte first. The list 0x0409, 1200 becomes 09 04 B0 04, and 1L becomes 01 00 00 00.
      for (int i = 0; i < bytes; ++i) {
        node.binary.push_back(static_cast<std::uint8_t>(v.number >> (8 * i)));
      }
    } while (AcceptPunct(","));
  }

  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  Location end_;
  // Language neutral, until the first LANGUAGE statement.
  std::uint16_t language_ = 0;
  // Wider than the 16-bit ids it hands out, so after id 65535 it holds 65536 and the range check
  // in Icon refuses the next image; a 16-bit counter would wrap to 0.
  std::uint32_t next_icon_id_ = 1;
  std::vector<Resource> resources_;
  // May hold the same file more than once; CompileScript removes the repeats.
  std::vector<fs::path> pictures_;
};

}  // namespace

CompiledScript CompileScript(const fs::path& script, const std::vector<fs::path>& include_dirs,
                             const std::string& preprocessor) {
  Preprocessed preprocessed = Preprocess(script, include_dirs, preprocessor);
  std::vector<Token> tokens = std::move(preprocessed.tokens);
  Location end{script.string(), tokens.empty() ? 0 : tokens.back().where.line};
  if (!tokens.empty() && tokens.back().where.file != script.string()) end.line = 0;
  Parser parser(std::move(tokens), end);
  parser.Run();
  CompiledScript result;
  result.resources = parser.TakeResources();
  result.inputs = std::move(preprocessed.files);
  // Adds each picture once, after the files the preprocessor read, so the script itself stays
  // first in the list.
  for (const auto& p : parser.pictures()) {
    if (std::find(result.inputs.begin(), result.inputs.end(), p) == result.inputs.end()) {
      result.inputs.push_back(p);
    }
  }
  return result;
}

}  // namespace wevo::rc
