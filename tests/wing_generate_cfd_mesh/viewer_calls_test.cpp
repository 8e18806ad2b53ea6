/*
 * Checks the calls that start and query the two viewer servers, the HTML gallery on port 8001 and
 * then the trame view on port 8002. Each query expects a two-element answer whose second element
 * is kept as the address whatever the first says. put_figures_and_addresses appends plots,
 * html_url and trame_url to a review record.
 */
#include "wing_generate_cfd_mesh/viewer_calls.hpp"

#include <gtest/gtest.h>

#include "recording_host.hpp"
#include "skyloft/errors.hpp"
#include "wing_generate_cfd_mesh/wing_generate_cfd_mesh.hpp"

namespace skyloft::wing {
namespace {

class ViewerCallsTest : public ::testing::Test {
 protected:
  ViewerCallsTest() { host.clear(); }  // only the calls under test

  skyloft::testing::RecordingHost host;
  WingGenerateCFDMesh skill{host.framework, host.bindings()};
};

TEST_F(ViewerCallsTest, LaunchStartsTheGalleryThenTheViewerOnTheirPorts) {
  const List figures{Value("plots/a.png"), Value("plots/b.png")};
  launch_viewers(skill, ViewerLaunch{"page.html", figures, "log_plot.txt", List{Value("VTK/boundary.vtp")}});
  ASSERT_EQ(host.call_names(), (std::vector<std::string>{"_launch_html_gallery", "_launch_trame_view"}));
  const auto& gallery = host.calls[0];
  EXPECT_EQ(gallery.positional, (List{Value("page.html"), Value(figures)}));
  // Only the plot log name comes from the ViewerLaunch; the port and server log names are fixed by
  // launch_viewers.
  EXPECT_EQ(gallery.keywords, (Map{{"port", Value(8001)},
                                   {"plot_log_filename", Value("log_plot.txt")},
                                   {"server_log_filename", Value("log_html.txt")}}));
  const auto& viewer = host.calls[1];
  EXPECT_EQ(viewer.positional, (List{Value(List{Value("VTK/boundary.vtp")})}));
  EXPECT_EQ(viewer.keywords, (Map{{"port", Value(8002)}, {"server_log_filename", Value("log_trame.txt")}}));
}

TEST_F(ViewerCallsTest, QueriesAskGalleryThenViewerAndKeepTheAddresses) {
  host.returns("_review_html_gallery", Value(List{Value(false), Value("http://gallery")}));
  host.returns("_review_trame_view", Value(List{Value(true), Value()}));
  const ViewerAddresses addresses = query_viewers(skill, "page.html");
  EXPECT_EQ(addresses.html_url, Value("http://gallery"));  // a stopped server's address is still reported
  EXPECT_TRUE(addresses.trame_url.is_null());
  ASSERT_EQ(host.call_names(), (std::vector<std::string>{"_review_html_gallery", "_review_trame_view"}));
  EXPECT_EQ(host.calls[0].positional, (List{Value("page.html")}));
  EXPECT_EQ(host.calls[0].keywords, (Map{{"port", Value(8001)}}));
  EXPECT_TRUE(host.calls[1].positional.empty());
  EXPECT_EQ(host.calls[1].keywords, (Map{{"port", Value(8002)}}));
}

TEST_F(ViewerCallsTest, AnswerThatIsNotAPairIsAnError) {
  // A one- or three-element list, a null and a bare text are all refused as gallery answers.
  const Value answers[] = {Value(List{Value(true)}), Value(List{Value(true), Value("a"), Value("b")}), Value(),
                           Value("http://gallery")};
  for (const Value& answer : answers) {
    host.returns("_review_html_gallery", answer);
    EXPECT_THROW(query_viewers(skill, "page.html"), Error);
  }
  host.returns("_review_html_gallery", Value(List{Value(true), Value("a")}));
  // An empty trame answer fails even after a valid gallery answer, so both answers are checked.
  host.returns("_review_trame_view", Value(List{}));
  EXPECT_THROW(query_viewers(skill, "page.html"), Error);
}

TEST_F(ViewerCallsTest, FiguresAndAddressesGoLastInThisOrder) {
  Map record{{"phase", Value("review_analyze")}};
  // The three keys go after the existing ones, and a null address is stored as null rather than
  // left out.
  put_figures_and_addresses(record, List{Value("c/plots/a.png")}, ViewerAddresses{Value("h"), Value()});
  EXPECT_EQ(record.keys(), (std::vector<std::string>{"phase", "plots", "html_url", "trame_url"}));
  EXPECT_EQ(record.at("plots"), Value(List{Value("c/plots/a.png")}));
  EXPECT_TRUE(record.at("trame_url").is_null());
}

}  // namespace
}  // namespace skyloft::wing
