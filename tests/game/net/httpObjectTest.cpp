// HTTPObject against tools/netPeer.py as the web server: the request line
// with its encoded target and Host line, chunked and plain bodies reaching
// the script line by line with no status or header line among them, body
// lines that stay data, and the URL encoding's table and length limit.
#include "netObjectSupport.h"

#include "console/sim.h"
#include "game/net/httpObject.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
class HttpObjectTest : public NetObjectSuite
{
protected:
   // Starts a request of object name through script and returns what the
   // server read up to the end of the request's head.
   std::string request(NetPeer& server, const std::string& call, size_t bytes)
   {
      evalScript("new HTTPObject(Web);");
      evalScript(call);
      EXPECT_EQ("ACCEPTED", server.awaitLine("ACCEPTED"));
      return server.awaitBytes(bytes);
   }
   std::string address(const NetPeer& server)
   {
      return "127.0.0.1:" + std::to_string(server.port());
   }
};

TEST_F(HttpObjectTest, GetSendsTheEncodedTargetAndAHostLine)
{
   NetPeer server({"tcp-server"});
   const std::string expected = "GET /cgi/find?a%20b%26c HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
   EXPECT_EQ(expected,
             request(server, "Web.get(\"" + address(server) + "\", \"/cgi/find\", \"a b&c\");",
                     expected.size()));
   ASSERT_TRUE(awaitRecord("Web onConnected"));
}

TEST_F(HttpObjectTest, GetWithoutQuerySendsThePathAlone)
{
   NetPeer server({"tcp-server"});
   const std::string expected = "GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
   EXPECT_EQ(expected, request(server, "Web.get(\"" + address(server) + "\", \"/index.html\");",
                               expected.size()));
}

TEST_F(HttpObjectTest, PostSendsItsDataAsTheBody)
{
   NetPeer server({"tcp-server"});
   const std::string expected = "POST /submit?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                "Content-Type: application/x-www-form-urlencoded\r\n"
                                "Content-Length: 9\r\n\r\nname=Ilse";
   EXPECT_EQ(expected,
             request(server,
                     "Web.post(\"" + address(server) + "\", \"/submit\", \"x=1\", \"name=Ilse\");",
                     expected.size()));
}

TEST_F(HttpObjectTest, ChunkedBodyReachesTheScriptLineByLineAcrossChunks)
{
   NetPeer server({"tcp-server"});
   request(server, "Web.get(\"" + address(server) + "\", \"/\");", 1);
   // "split line" starts in the first chunk and ends in the second; "last"
   // has no line end and comes with the closing chunk.
   server.sendBytes("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                    "Transfer-Encoding: Chunked\r\n\r\n"
                    "c\r\nfirst\nsplit \r\n");
   ASSERT_TRUE(awaitRecord("Web onLine|first"));
   HTTPObject* web = dynamic_cast<HTTPObject*>(Sim::findObject("Web"));
   ASSERT_NE(nullptr, web);
   ASSERT_TRUE(pumpUntil([&] { return web->getParseState() == HTTPObject::ChunkSize; }));
   EXPECT_TRUE(web->isChunked());
   server.sendBytes("9\r\nline\nlast\r\n0\r\n\r\n");
   ASSERT_TRUE(awaitRecord("Web onLine|last"));
   EXPECT_EQ(U32(HTTPObject::Finished), web->getParseState());
   EXPECT_EQ((std::vector<std::string>{"Web onConnected", "Web onLine|first",
                                       "Web onLine|split line", "Web onLine|last"}),
             netRecords());
}

TEST_F(HttpObjectTest, PlainBodyLinesAreDataForTheScript)
{
   NetPeer server({"tcp-server"});
   request(server, "Web.get(\"" + address(server) + "\", \"/\");", 1);
   evalScript("$bodyRan = \"\";");
   server.sendBytes("HTTP/1.1 200 OK\r\nContent-Length: 36\r\n\r\n"
                    "$bodyRan = \"yes\";\r\nnetRecord(\"ran\");");
   server.command("close");
   ASSERT_TRUE(awaitRecord("Web onDisconnect"));
   EXPECT_EQ((std::vector<std::string>{"Web onConnected", "Web onLine|$bodyRan = \"yes\";",
                                       "Web onLine|netRecord(\"ran\");", "Web onDisconnect"}),
             netRecords());
   EXPECT_EQ("", std::string(Con::getVariable("$bodyRan")));
}

// No script the client ships evaluates what a TCP or HTTP object received.
TEST(HttpDataRoot, NoLineCallbackEvaluatesItsText)
{
   size_t scripts = 0;
   for (const auto& entry : std::filesystem::recursive_directory_iterator(THAUM_DATA))
   {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cs" && ext != ".gui")
         continue;
      ++scripts;
      std::ifstream file(entry.path());
      std::stringstream text;
      text << file.rdbuf();
      const std::string body = text.str();
      for (size_t at = body.find("::onLine"); at != std::string::npos;
           at = body.find("::onLine", at + 1))
      {
         const size_t end = body.find("\nfunction ", at);
         const std::string callback = body.substr(at, end == std::string::npos ? end : end - at);
         EXPECT_EQ(std::string::npos, callback.find("eval(")) << entry.path();
      }
   }
   EXPECT_GT(scripts, 0u);
}

TEST(HttpUrlEncoding, EscapesTheListedBytesAndStopsAtTheLimit)
{
   struct Case
   {
      std::string text;
      const char* encoded;
   };
   const Case cases[] = {
       {"a b&c", "a%20b%26c"},
       {"\"#$%&'", "%22%23%24%25%26%27"},
       {"+-_~", "%2B%2D%5F%7E"},
       {"!()*,./:;<=>?@[\\]^`{|}", "!()*,./:;<=>?@[\\]^`{|}"},
       {std::string("\x01\x1f\x7f\x80\xff", 5), "%01%1F\x7F%80%FF"},
       {"AZaz09", "AZaz09"},
   };
   for (const Case& c : cases)
      EXPECT_EQ(c.encoded, HTTPObject::urlEncode(c.text.c_str())) << c.text;

   // 8191 places: 2730 escapes fill 8190, the next would not fit.
   const std::string blanks(3000, ' ');
   EXPECT_EQ(2730u * 3, HTTPObject::urlEncode(blanks.c_str()).size());
   const std::string letters(9000, 'q');
   EXPECT_EQ(8191u, HTTPObject::urlEncode(letters.c_str()).size());
}
} // namespace
