/*
 * Checks the address parser against tables of cases. Absolute addresses are trimmed and normalized
 * into text and an origin, and bad input yields the parser's named error constants. References
 * resolve against a base address, and the shown forms drop user info, query and fragment. Results
 * are expected-style values, read with -> on success and error() on failure.
 */
#include "src/net/url.h"

#include <gtest/gtest.h>

using namespace tarnwick::net;

TEST(Url, ParsesAndNormalizesAbsoluteAddresses) {
  const struct {
    std::string in;
    std::string text;
    std::string origin;
  } cases[] = {
      {"https://example.com", "https://example.com/", "https://example.com"},
      {"  HTTPS://GitHub.COM:443/a/../b?x#y \n", "https://github.com/b?x#y", "https://github.com"},
      {"http://github.com:80/x", "http://github.com/x", "http://github.com"},
      {"https://github.com:8443/x", "https://github.com:8443/x", "https://github.com:8443"},
      {"https://a.com/x y\tz", "https://a.com/x%20yz", "https://a.com"},
      {"https://a.com\\b\\c?q=\\", "https://a.com/b/c?q=\\", "https://a.com"},
      {"https://b\xC3\xBC" "cher.de/x", "https://xn--bcher-kva.de/x", "https://xn--bcher-kva.de"},
      {"https://a.com/\xC3\xA9", "https://a.com/%C3%A9", "https://a.com"},
      {"https://0x7f.1/", "https://127.0.0.1/", "https://127.0.0.1"},
      {"ftp://a.com/x", "ftp://a.com/x", "null"},
  };
  for (const auto& c : cases) {
    const auto u = parse_url(c.in);
    ASSERT_TRUE(u) << c.in << ": " << u.error();
    EXPECT_EQ(u->text, c.text) << c.in;
    EXPECT_EQ(url_origin(*u), c.origin) << c.in;
  }
  const auto mail = parse_url("mailto:someone@example.com");
  ASSERT_TRUE(mail);
  EXPECT_FALSE(is_http(*mail));
  EXPECT_EQ(url_origin(*mail), "null");
}

TEST(Url, FailuresGiveTheParsersTexts) {
  // Relative or empty input has no base, a port above 65535 is refused, and the xn--a label fails
  // as bad IDNA.
  const struct {
    std::string in;
    std::string_view error;
  } cases[] = {
      {"example.com/x", url_no_base},
      {"/x", url_no_base},
      {"", url_no_base},
      {"https://a.com:99999/", url_bad_port},
      {"https://[::1/", url_bad_ipv6},
      {"https://", url_empty_host},
      {"https://1.2.3.999/", url_bad_ipv4},
      {"https://a<b.com/", url_bad_domain_character},
      {"https://xn--a.com/", url_bad_idna},
  };
  for (const auto& c : cases) {
    const auto u = parse_url(c.in);
    ASSERT_FALSE(u) << c.in << " gave " << u->text;
    EXPECT_EQ(u.error(), c.error) << c.in;
  }
}

TEST(Url, ReferencesResolveAgainstTheCurrentAddress) {
  // The base has a query and a fragment. An empty reference keeps the query but not the fragment,
  // "?r=2" swaps only the query, "//" or its backslash form keeps only the scheme, and outer
  // spaces are trimmed.
  const auto base = parse_url("https://h.com/a/c/d.zip?sig=1#part");
  ASSERT_TRUE(base);
  const struct {
    std::string ref;
    std::string text;
  } cases[] = {
      {"../b.zip", "https://h.com/a/b.zip"},
      {"", "https://h.com/a/c/d.zip?sig=1"},
      {"?r=2", "https://h.com/a/c/d.zip?r=2"},
      {"//other.com/x", "https://other.com/x"},
      {"\\\\other.com\\x", "https://other.com/x"},
      {"http://other.com/x", "http://other.com/x"},
      {"  /x y  ", "https://h.com/x%20y"},
  };
  for (const auto& c : cases) {
    const auto u = resolve_url(*base, c.ref);
    ASSERT_TRUE(u) << c.ref << ": " << u.error();
    EXPECT_EQ(u->text, c.text) << c.ref;
  }
  EXPECT_EQ(resolve_url(*base, "https://").error(), url_empty_host);
  // A mailto base is opaque, so a relative path has nothing to resolve against.
  EXPECT_EQ(resolve_url(*parse_url("mailto:x@y.com"), "../b").error(), url_opaque_base);
}

TEST(Url, ShownAddressesLoseWhatMayBeSecret) {
  EXPECT_EQ(shown_url(*parse_url("https://user:pw@objects.example.net/a/b.zip?X-Sig=abc#f")),
            "https://objects.example.net/a/b.zip");
  EXPECT_EQ(shown_url_text("https://tok@github.com/a?b#c"), "https://github.com/a");
  // Text that does not parse is still cut at its '?'.
  EXPECT_EQ(shown_url_text("not an address?with=query"), "not an address");
  EXPECT_EQ(shown_url_text("https://github.com/a@b"), "https://github.com/a@b");

  EXPECT_EQ(visible_header_value("/a b\tc"), "/a b\tc");
  EXPECT_EQ(visible_header_value("/caf\xC3\xA9"), "");
  EXPECT_EQ(visible_header_value("/a\r\nb"), "");
}
