/*
 * Tests XmlEditDocument, which parses a document while keeping its original bytes and rewrites
 * only the spans an edit changes. Parse yields an empty optional for anything other than one
 * well-formed root element within kMaxDocumentBytes, and Serialize of an unedited document gives
 * back the input unchanged. Elements are addressed by ElementId, with kNoElement standing for an
 * absent one. FindChild, Text and Name read the tree, while SetText and AddChildAfter change the
 * bytes; the edit tests reparse each result to check it is still well-formed.
 */
#include "editionstamp/xml_edit_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using editionstamp::ElementId;
using editionstamp::kNoElement;
using editionstamp::XmlEditDocument;

// Builds depth nested n elements; with closed false the end tags are left out, so the result is a
// truncated document that Parse must refuse.
std::string Nested(std::size_t depth, bool closed) {
  std::string s;
  for (std::size_t i = 0; i < depth; ++i) s += "<n>";
  if (closed) {
    for (std::size_t i = 0; i < depth; ++i) s += "</n>";
  }
  return s;
}

// Covers framing, tags, comments, attributes, references, the XML declaration and encodings.
// Without a declared encoding the bytes must be valid UTF-8, so GBK bytes, overlong or truncated
// UTF-8 and a UTF-16 byte-order mark are all refused.
TEST(XmlEditDocument, RefusesWhatIsNotOneWellFormedElement) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"only whitespace", " \r\n\t"},
      {"only a comment", "<!-- nothing -->"},
      {"text outside the root", "x<Root/>"},
      {"text after the root", "<Root/>x"},
      {"two roots", "<A/><B/>"},
      {"unclosed root", "<Root><A></A>"},
      {"mismatched end tag", "<Root><A></B></Root>"},
      {"end tag without start", "</Root>"},
      {"truncated start tag", "<Root><Version a=\"1\""},
      {"truncated comment", "<Root><!-- open </Root>"},
      {"double dash in comment", "<Root><!-- a -- b --></Root>"},
      {"unquoted attribute", "<Root a=1/>"},
      {"attribute without value", "<Root a/>"},
      {"attributes not separated", "<Root a='1'b='2'/>"},
      {"duplicate attribute", "<Root a='1' b='2' a='3'/>"},
      {"less-than in attribute", "<Root a='<'/>"},
      {"bare ampersand", "<Root>a & b</Root>"},
      {"unknown entity", "<Root>&nbsp;</Root>"},
      {"character reference to NUL", "<Root>&#0;</Root>"},
      {"character reference out of range", "<Root>&#x110000;</Root>"},
      {"empty character reference", "<Root>&#;</Root>"},
      {"CDATA end in text", "<Root>a ]]> b</Root>"},
      {"CDATA outside the root", "<![CDATA[x]]><Root/>"},
      {"declaration not first", " <?xml version=\"1.0\"?><Root/>"},
      {"declaration without version", "<?xml encoding=\"UTF-8\"?><Root/>"},
      {"unterminated declaration", "<?xml version=\"1.0\" <Root/>"},
      {"document type after the root", "<Root/><!DOCTYPE Root>"},
      {"NUL byte", std::string("<Root>a\0b</Root>", 16)},
      {"control byte", "<Root>\x01</Root>"},
      {"invalid UTF-8", "<Root>\xC0\xAF</Root>"},
      {"truncated UTF-8", "<Root>\xE4\xB8</Root>"},
      {"GBK bytes without declared encoding", "<Root>\xD6\xD0\xCE\xC4</Root>"},
      {"UTF-16", std::string("\xFF\xFE<\0R\0/\0>\0", 10)},
      {"name starting with a digit", "<1Root/>"},
      {"deep nesting left open", Nested(200000, false)},
      {"too large", "<Root>" + std::string(editionstamp::kMaxDocumentBytes, ' ') + "</Root>"},
  };
  for (const Case& c : cases) {
    // Parse returns an optional, so false here means no document was produced at all.
    EXPECT_FALSE(XmlEditDocument::Parse(c.bytes)) << c.name;
  }
}

// Serialize must return exactly the input when nothing was edited: the byte-order mark, quote
// style, spaces inside tags, CR LF, a DOCTYPE internal subset, GBK under a declared encoding, and
// 200000 closed levels all round-trip.
TEST(XmlEditDocument, WritesBackUneditedDocumentsByteForByte) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty-element root", "<Root/>"},
      {"byte-order mark, declaration, CR LF",
       "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8' standalone=\"yes\"?>\r\n<Root>\r\n\t<A x = 'v' "
       ">t</A >\r\n</Root>\r\n"},
      {"comments, instructions, CDATA",
       "<!-- head --><?pi data?>\n<Root><!----><![CDATA[<raw> & ]]]><?x?>&amp;&#x4E2D;&#20013;</Root>\n<!-- "
       "tail -->\n"},
      {"document type with internal subset",
       "<!DOCTYPE Root SYSTEM \"r.dtd\" [\n<!ELEMENT Root ANY> <!-- ] > -->\n<!ATTLIST Root a CDATA "
       "'>'>\n]>\n<Root/>"},
      {"GBK text under a declared GBK encoding",
       "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<Root>\xD6\xD0\xCE\xC4<\xC3\xFB a='\xB0\xA1'/></Root>"},
      {"UTF-8 text and names", "<R\xC3\xA9sum\xC3\xA9>\xE4\xB8\xAD\xF0\x9F\x98\x80</R\xC3\xA9sum\xC3\xA9>"},
      {"deep nesting", Nested(200000, true)},
  };
  for (const Case& c : cases) {
    std::optional<XmlEditDocument> doc = XmlEditDocument::Parse(c.bytes);
    ASSERT_TRUE(doc) << c.name;
    EXPECT_EQ(doc->Serialize(), c.bytes) << c.name;
  }
}

// Text decodes entity and character references into UTF-8, turns CR LF and a lone CR into LF, and
// unwraps CDATA. It stops at the first child element or comment, so content that opens with markup
// reads as empty, as the comment-first and child-first cases show.
TEST(XmlEditDocument, TextIsTheDecodedFirstCharacterData) {
  struct Case {
    const char* name;
    std::string doc;
    std::string text;
  } cases[] = {
      {"plain", "<R><A>2016.11.09.2</A></R>", "2016.11.09.2"},
      {"references", "<R><A>a&amp;b&lt;&gt;&quot;&apos;&#65;&#x42;&#x4E2D;</A></R>",
       "a&b<>\"'AB\xE4\xB8\xAD"},
      {"line ends", "<R><A>1\r\n2\r3\n</A></R>", "1\n2\n3\n"},
      {"CDATA", "<R><A><![CDATA[<&>]]></A></R>", "<&>"},
      {"text stops at a child", "<R><A>7<B>8</B>9</A></R>", "7"},
      {"comment first", "<R><A><!-- c -->7</A></R>", ""},
      {"child first", "<R><A><B/>7</A></R>", ""},
      {"empty element", "<R><A/></R>", ""},
      {"empty content", "<R><A></A></R>", ""},
  };
  for (const Case& c : cases) {
    std::optional<XmlEditDocument> doc = XmlEditDocument::Parse(c.doc);
    ASSERT_TRUE(doc) << c.name;
    ElementId a = doc->FindChild(doc->Root(), "A");
    ASSERT_NE(a, kNoElement) << c.name;
    EXPECT_EQ(doc->Text(a), c.text) << c.name;
  }
}

// FindChild compares names case-sensitively, so a is skipped; it looks only at direct children,
// and with a third argument it resumes after that sibling.
TEST(XmlEditDocument, FindsChildrenByExactNameAfterASibling) {
  auto doc = XmlEditDocument::Parse("<R><a/><A>1</A><B><A>inner</A></B><A>2</A></R>");
  ASSERT_TRUE(doc);
  ElementId first = doc->FindChild(doc->Root(), "A");
  ASSERT_NE(first, kNoElement);
  EXPECT_EQ(doc->Text(first), "1");
  ElementId second = doc->FindChild(doc->Root(), "A", first);
  ASSERT_NE(second, kNoElement);
  EXPECT_EQ(doc->Text(second), "2");  // grandchildren are not children
  EXPECT_EQ(doc->FindChild(doc->Root(), "A", second), kNoElement);
  EXPECT_EQ(doc->FindChild(doc->Root(), "C"), kNoElement);
  ElementId b = doc->FindChild(doc->Root(), "B");
  EXPECT_EQ(doc->FindChild(b, "A", first), kNoElement);  // `after` belongs to another parent
}

// Each edit rewrites only what it must: the text span, or one inserted line that takes its indent
// and line end from the sibling before it.
TEST(XmlEditDocument, EditsTouchOnlyTheirOwnBytes) {
  using Edit = std::function<void(XmlEditDocument&)>;
  // setA replaces the text of the root's first A child.
  auto setA = [](std::string text) {
    return [text](XmlEditDocument& d) { d.SetText(d.FindChild(d.Root(), "A"), text); };
  };
  // addAfter inserts N after the named sibling, or as the last child when sibling is null, and
  // then sets its text.
  auto addAfter = [](const char* sibling, std::string text) {
    return [sibling, text](XmlEditDocument& d) {
      ElementId after = sibling ? d.FindChild(d.Root(), sibling) : kNoElement;
      d.SetText(d.AddChildAfter(d.Root(), "N", after), text);
    };
  };
  // Escaping turns & < > into references and a CR into &#13;, because Text would turn a literal CR
  // into LF on the next read. A leading comment keeps the old text after it, and the new text goes
  // in front of the comment. An empty-element tag keeps its spaces and gets its slash replaced by
  // content plus an end tag.
  struct Case {
    const char* name;
    std::string before;
    Edit edit;
    // An inserted child takes its indent and line end from its sibling. With no sibling it uses a
    // newline and a two-space indent. Where more follows on the same line, it goes onto its own
    // bare line between newlines.
    std::string after;
  } cases[] = {
      {"text replaced", "<R> <A x='1'>old</A> </R>", setA("new"), "<R> <A x='1'>new</A> </R>"},
      {"text escaped", "<R><A>old</A></R>", setA("a&b<c>d\re"), "<R><A>a&amp;b&lt;c&gt;d&#13;e</A></R>"},
      {"multi-line text replaced whole", "<R><A>\n  old\n</A></R>", setA("new"), "<R><A>new</A></R>"},
      {"CDATA replaced", "<R><A><![CDATA[old]]><!--c--></A></R>", setA("new"), "<R><A>new<!--c--></A></R>"},
      {"text put before a leading comment", "<R><A><!--c-->old</A></R>", setA("new"),
       "<R><A>new<!--c-->old</A></R>"},
      {"empty content filled", "<R><A></A></R>", setA("new"), "<R><A>new</A></R>"},
      {"empty-element tag opened", "<R><A  x=\"1\" /></R>", setA("new"), "<R><A  x=\"1\" >new</A></R>"},
      {"added after a sibling, same indent", "<R>\n  <A>1</A>\n  <B/>\n</R>", addAfter("A", "v"),
       "<R>\n  <A>1</A>\n  <N>v</N>\n  <B/>\n</R>"},
      {"added after the last child", "<R>\n\t<A>1</A>\n\t<B/>\n</R>", addAfter(nullptr, "v"),
       "<R>\n\t<A>1</A>\n\t<B/>\n\t<N>v</N>\n</R>"},
      {"added with CR LF", "<R>\r\n  <A>1</A>\r\n</R>\r\n", addAfter("A", "v"),
       "<R>\r\n  <A>1</A>\r\n  <N>v</N>\r\n</R>\r\n"},
      {"added where more follows on the line", "<R><A>1</A><B/></R>", addAfter("A", "v"),
       "<R><A>1</A>\n<N>v</N>\n<B/></R>"},
      {"added to a parent without children", "<R>\n</R>", addAfter(nullptr, "v"), "<R>\n  <N>v</N>\n</R>"},
      {"added to a one-line parent", "<R></R>", addAfter(nullptr, "v"), "<R>\n  <N>v</N>\n</R>"},
      {"added to an empty-element parent", "<R/>", addAfter(nullptr, "v"), "<R>\n  <N>v</N>\n</R>"},
      {"added without text", "<R><A/>\n</R>",
       [](XmlEditDocument& d) { d.AddChildAfter(d.Root(), "N", d.FindChild(d.Root(), "A")); },
       "<R><A/>\n<N/>\n</R>"},
  };
  for (const Case& c : cases) {
    std::optional<XmlEditDocument> doc = XmlEditDocument::Parse(c.before);
    ASSERT_TRUE(doc) << c.name;
    c.edit(*doc);
    std::string written = doc->Serialize();
    EXPECT_EQ(written, c.after) << c.name;
    EXPECT_TRUE(XmlEditDocument::Parse(written)) << c.name;  // still well-formed
  }
}

// An added element joins the child list like a parsed one: it is found, read, and can serve as the
// after anchor for both lookup and a later insert.
TEST(XmlEditDocument, AddedElementIsFoundAndReadLikeTheOthers) {
  auto doc = XmlEditDocument::Parse("<R>\n  <A>1</A>\n  <B>2</B>\n</R>");
  ASSERT_TRUE(doc);
  ElementId a = doc->FindChild(doc->Root(), "A");
  ElementId n = doc->AddChildAfter(doc->Root(), "N", a);
  doc->SetText(n, "x");
  EXPECT_EQ(doc->FindChild(doc->Root(), "N"), n);
  EXPECT_EQ(doc->Text(n), "x");
  // Searching after n still reaches B, so n sits before B in sibling order.
  EXPECT_EQ(doc->Name(doc->FindChild(doc->Root(), "B", n)), "B");
  ElementId m = doc->AddChildAfter(doc->Root(), "M", n);  // behind the added one
  doc->SetText(m, "y");
  EXPECT_EQ(doc->Serialize(), "<R>\n  <A>1</A>\n  <N>x</N>\n  <M>y</M>\n  <B>2</B>\n</R>");
}

}  // namespace
