// tests/plot/SvgTestSupport.h — a strict reader of the XML the SVG export writes (well-formedness:
// one root, matched tags, quoted and unique attributes, known entities), and the polylines and
// texts of an SVG document read back from it.
#pragma once

#include <cctype>
#include <charconv>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "plot/Canvas.h"

namespace qor::test {

// Parses an XML text into a tree of XmlNode and turns the tree of an SVG document into polylines,
// texts and rectangles that tests can compare. ReadSvg drives it: XmlReader walks the bytes once
// by recursive descent, then the children of the root are sorted by element name and their
// attributes converted by ReadNumbers and ReadColor. The first problem ends the reading, and its
// message travels back as a string. The nodes own their strings, so the result does not depend on
// the input bytes staying alive.
struct XmlNode {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string text;  // character data directly inside, entities decoded
    // A vector of the type still being defined is allowed since C++17.
    std::vector<XmlNode> children;
};

// One cursor moves forward over the text, and Element calls itself for each child. The cursor is
// not rewound, so a reader serves a single Read, and the viewed document must outlive it.
class XmlReader {
public:
    explicit XmlReader(std::string_view document) : in(document) {}

    // The root element of a well-formed document; otherwise `error` says where it is not.
    bool Read(XmlNode& root, std::string& error) {
        // The declaration is accepted only at the very first byte, so this comes before blanks and
        // comments are skipped.
        if (Starts("<?xml")) {
            const std::size_t end = in.find("?>", at);
            if (end == std::string_view::npos) return Fail("unterminated declaration", error);
            at = end + 2;
        }
        SkipMisc();
        // Element and its helpers leave their message in `problem`; the cursor still stands where
        // they gave up, which gives Fail its byte position.
        if (!Element(root)) return Fail(problem, error);
        SkipMisc();
        if (at != in.size()) return Fail("content after the root element", error);
        return true;
    }

private:
    bool Fail(const std::string& what, std::string& error) {
        error = what + " at byte " + std::to_string(at);
        return false;
    }
    // Returns false so that a parsing step can record its message and fail in one statement.
    bool Bad(const char* what) {
        problem = what;
        return false;
    }
    bool Starts(std::string_view s) const { return in.substr(at, s.size()) == s; }
    void SkipSpace() {
        while (at < in.size() && std::isspace(static_cast<unsigned char>(in[at])) != 0) ++at;
    }
    void SkipMisc() {
        for (;;) {
            SkipSpace();
            if (!Starts("<!--")) return;
            const std::size_t end = in.find("-->", at);
            at = end == std::string_view::npos ? in.size() : end + 3;
        }
    }
    // The cast matters for UTF-8 text: the character functions are undefined for negative values,
    // and bytes above 127 may be negative as plain char.
    static bool NameStart(char c) {
        return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_' || c == ':';
    }
    static bool NameChar(char c) {
        return NameStart(c) || std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '.';
    }
    bool Name(std::string& name) {
        if (at >= in.size() || !NameStart(in[at])) return Bad("a name expected");
        const std::size_t start = at;
        while (at < in.size() && NameChar(in[at])) ++at;
        name = std::string(in.substr(start, at - start));
        return true;
    }
    // Character data up to `stop`, its entity references decoded into `out`.
    bool CharacterData(std::string_view stop, std::string& out) {
        // Stops in front of the stop character without consuming it, and also returns true at the
        // end of the input, so callers must check which of the two happened.
        while (at < in.size() && stop.find(in[at]) == std::string_view::npos) {
            if (in[at] == '&') {
                const std::size_t end = in.find(';', at);
                if (end == std::string_view::npos) return Bad("unterminated entity");
                // The name between '&' and ';'. Only the five predefined entities pass; a numeric
                // reference such as "&#38;" is refused as unknown.
                const std::string_view entity = in.substr(at + 1, end - at - 1);
                if (entity == "amp") {
                    out += '&';
                } else if (entity == "lt") {
                    out += '<';
                } else if (entity == "gt") {
                    out += '>';
                } else if (entity == "quot") {
                    out += '"';
                } else if (entity == "apos") {
                    out += '\'';
                } else {
                    return Bad("unknown entity");
                }
                // The decoded character was appended directly, so a "&quot;" inside a
                // double-quoted value does not end that value.
                at = end + 1;
                continue;
            }
            // Reached only for attribute values, since for element text '<' is itself the stop
            // character.
            if (in[at] == '<') return Bad("'<' in character data");
            out += in[at++];
        }
        return true;
    }
    bool Element(XmlNode& node) {
        if (!Starts("<")) return Bad("'<' expected");
        ++at;
        if (!Name(node.name)) return false;
        for (;;) {
            // Remembers the cursor to tell whether a blank was skipped, which makes a="1"b="2" an
            // error while still allowing "/>" or ">" right after a value.
            const std::size_t before = at;
            SkipSpace();
            if (Starts("/>")) {
                at += 2;
                return true;
            }
            if (Starts(">")) {
                ++at;
                break;
            }
            if (at == before) return Bad("a blank expected before an attribute");
            std::string attribute;
            if (!Name(attribute)) return false;
            SkipSpace();
            if (!Starts("=")) return Bad("'=' expected");
            ++at;
            SkipSpace();
            if (at >= in.size() || (in[at] != '"' && in[at] != '\'')) return Bad("a quoted value expected");
            // The opening quote becomes the stop character, so the other kind of quote may appear
            // inside the value.
            const char quote = in[at++];
            std::string value;
            if (!CharacterData(std::string_view(&quote, 1), value)) return false;
            if (at >= in.size()) return Bad("unterminated value");
            ++at;
            // emplace does not replace an existing key, and its false result reveals the
            // duplicate.
            if (!node.attributes.emplace(attribute, value).second) return Bad("attribute given twice");
        }
        for (;;) {
            // Text is appended on every pass, so the pieces around child elements join: "a<b/>c"
            // gives "ac".
            if (!CharacterData("<", node.text)) return false;
            if (at >= in.size()) return Bad("unterminated element");
            // Comments and closing tags also begin with '<', so both must be ruled out before the
            // rest is read as a child.
            if (Starts("<!--")) {
                SkipMisc();
                continue;
            }
            if (Starts("</")) {
                at += 2;
                std::string closing;
                if (!Name(closing)) return false;
                if (closing != node.name) return Bad("closing tag of another element");
                SkipSpace();
                if (!Starts(">")) return Bad("'>' expected");
                ++at;
                return true;
            }
            node.children.emplace_back();
            // The reference to the new child stays valid during the recursion, which adds only to
            // the child's own vector and not to this one.
            if (!Element(node.children.back())) return false;
        }
    }

    std::string_view in;
    std::size_t at = 0;
    std::string problem;
};

// The numbers of a list separated by blanks and commas; false when a piece is not a number.
inline bool ReadNumbers(std::string_view text, std::vector<double>& numbers) {
    // Callers reuse one vector for several attributes. Empty text succeeds with no numbers, so a
    // caller that needs a certain count must check it.
    numbers.clear();
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == ' ' || text[at] == ',') {
            ++at;
            continue;
        }
        double value = 0.0;
        // from_chars skips no leading blanks and ignores the locale, so the decimal separator is a
        // point on every machine. It stops at the first character that does not fit: "2px" gives
        // 2, and the next pass fails at 'p'.
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
        if (error != std::errc()) return false;
        numbers.push_back(value);
        at = static_cast<std::size_t>(end - text.data());
    }
    return true;
}

// "#rrggbb" as a colour; black for anything else.
inline Rgb ReadColor(std::string_view text) {
    unsigned value = 0;
    if (text.size() != 7 || text[0] != '#') return ColorBlack;
    // Reads the six digits after '#' as one hexadecimal number, so "#FF8000" becomes 0xFF8000,
    // with red in the high byte.
    std::from_chars(text.data() + 1, text.data() + 7, value, 16);
    return Rgb{value};
}

// xs and ys run in parallel, one entry per point and at least two points; dashes stays empty when
// the line has no dash attribute.
struct SvgPolyline {
    Rgb stroke;
    double width = 0.0;
    std::vector<double> dashes;
    std::vector<double> xs;
    std::vector<double> ys;
};

struct SvgText {
    double tx = 0.0;  // translate(tx ty)
    double ty = 0.0;
    double angle = 0.0;  // rotate(angle), 0 when absent
    // The x attribute may list several positions, while y must be a single number.
    std::vector<double> xs;
    double y = 0.0;
    double fontSize = 0.0;
    Rgb fill;
    std::string text;  // UTF-8
};

struct SvgDocument {
    XmlNode root;
    std::vector<SvgPolyline> polylines;
    std::vector<SvgText> texts;
    std::vector<XmlNode> rects;
};

// Reads the document; empty on success, otherwise what is wrong with it.
inline std::string ReadSvg(std::string_view bytes, SvgDocument& svg) {
    // Results are appended to `svg`, so it should be passed in fresh; attributes left in its root
    // would be taken for duplicates.
    std::string error;
    if (!XmlReader(bytes).Read(svg.root, error)) return error;
    if (svg.root.name != "svg") return "the root is not <svg>";
    // Only direct children of the root are looked at, so a shape inside a group is not found: the
    // group itself is refused as unexpected.
    for (const XmlNode& node : svg.root.children) {
        std::vector<double> numbers;
        if (node.name == "polyline") {
            SvgPolyline line;
            line.stroke = ReadColor(node.attributes.at("stroke"));
            if (!ReadNumbers(node.attributes.at("stroke-width"), numbers) || numbers.size() != 1) {
                return "bad stroke-width";
            }
            line.width = numbers[0];
            // The dash pattern is optional and looked up with find; the required attributes use
            // at, which throws when the name is missing.
            if (const auto dash = node.attributes.find("stroke-dasharray"); dash != node.attributes.end()) {
                if (!ReadNumbers(dash->second, line.dashes)) return "bad stroke-dasharray";
            }
            // "0,0 10,5" gives four numbers, hence xs {0, 10} and ys {0, 5}. An odd count or a
            // single point is refused.
            if (!ReadNumbers(node.attributes.at("points"), numbers) || numbers.size() % 2 != 0 ||
                numbers.size() < 4) {
                return "bad points";
            }
            for (std::size_t i = 0; i < numbers.size(); i += 2) {
                line.xs.push_back(numbers[i]);
                line.ys.push_back(numbers[i + 1]);
            }
            svg.polylines.push_back(line);
        } else if (node.name == "text") {
            SvgText text;
            const std::string& transform = node.attributes.at("transform");
            std::string_view rest = transform;
            if (rest.rfind("translate(", 0) != 0) return "bad transform";
            const std::size_t close = rest.find(')');
            // 10 is the length of "translate(". For "translate(12 30)" the bracket closes at 15,
            // and the five characters between are "12 30".
            if (!ReadNumbers(rest.substr(10, close - 10), numbers) || numbers.size() != 2)
                return "bad translate";
            text.tx = numbers[0];
            text.ty = numbers[1];
            rest = rest.substr(close + 1);
            // Searches only what follows the translation. In " rotate(-90)" the word starts at 1
            // and the bracket closes at 11, so 11 - 1 - 7 = 3 characters, "-90", are read.
            if (const std::size_t rotate = rest.find("rotate("); rotate != std::string_view::npos) {
                const std::size_t end = rest.find(')', rotate);
                if (!ReadNumbers(rest.substr(rotate + 7, end - rotate - 7), numbers) || numbers.size() != 1) {
                    return "bad rotate";
                }
                text.angle = numbers[0];
            }
            if (!ReadNumbers(node.attributes.at("x"), text.xs)) return "bad x";
            if (!ReadNumbers(node.attributes.at("y"), numbers) || numbers.size() != 1) return "bad y";
            text.y = numbers[0];
            if (!ReadNumbers(node.attributes.at("font-size"), numbers) || numbers.size() != 1) {
                return "bad font-size";
            }
            text.fontSize = numbers[0];
            text.fill = ReadColor(node.attributes.at("fill"));
            text.text = node.text;
            svg.texts.push_back(text);
        } else if (node.name == "rect") {
            // Rectangles are kept as raw nodes, leaving the test to read the attributes it needs.
            svg.rects.push_back(node);
        } else {
            // An element of any other kind fails the read, so a new kind in the export needs a
            // branch here.
            return "unexpected element <" + node.name + ">";
        }
    }
    return {};
}

}  // namespace qor::test
