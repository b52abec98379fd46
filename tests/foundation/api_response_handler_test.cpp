/*
 * Tests for turning HTTP responses and thrown exceptions into data or into text for the user. A
 * response goes through handleApiResponse, which returns the JSON object or throws an AppException
 * whose text is compared here. Transport failures go through handleNetworkError, which throws
 * again with new wording, while extractErrorMessage gives a text directly and uses the caller's
 * fallback when it finds none. The last tests cover the ApiResponse envelope and the lenient bool
 * and integer readers.
 */
#include "foundation/app_exception.h"
#include "foundation/http/api_response.h"
#include "foundation/http/api_response_handler.h"
#include "foundation/json_readers.h"

#include <QJsonArray>
#include <gtest/gtest.h>

namespace {
// The default type names utf-8, so bodies are decoded as UTF-8 unless a test passes another type.
// An empty type leaves the header out.
HttpResponse resp(int status, QByteArray body, QByteArray type = "application/json; charset=utf-8")
{
    HttpResponse r;
    r.statusCode = status;
    r.body = std::move(body);
    if (!type.isEmpty())
        r.headers = {{"Content-Type", type}};
    return r;
}

// Gives the text of the failure, or a marker that matches no expected text, so a response that is
// wrongly accepted fails the comparison. Exceptions of other kinds are not caught and fail the
// test.
QString raisedBy(const HttpResponse& r)
{
    try {
        ApiResponseHandler::handleApiResponse(r);
    } catch (const AppException& e) {
        return e.text();
    }
    return QStringLiteral("<no failure>");
}
}

struct StatusCase {
    int status;
    QByteArray body;
    QString expected;
};

class StatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusTest, RaisesServerTextOrTheStatusText)
{
    const auto& c = GetParam();
    EXPECT_EQ(raisedBy(resp(c.status, c.body)), c.expected) << c.status << " " << c.body.toStdString();
}

// The order of checks matters. HTML is recognised from the body, even after leading spaces and
// under a JSON content type, and wins over the status text. A failing status then prefers the
// server's own words: message M and error E join as "M: E", and an empty message is left out of
// the join. An empty message on its own still counts, so that 404 gives empty text, while a
// message of 5 is not text and falls back to the status. A successful status needs a JSON object,
// with separate texts for empty, non-object and broken bodies.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusTest,
    ::testing::Values(
        StatusCase{400, "", "Bad request. Please check your input and try again."},
        StatusCase{401, "", "Authentication required. Please log in again."},
        StatusCase{403, "", "Access forbidden. You do not have permission for this action."},
        StatusCase{404, "", "Requested resource not found."},
        StatusCase{422, "", "Validation error. Please review your input."},
        StatusCase{429, "", "Too many requests. Please wait and try again."},
        StatusCase{500, "", "Server error. Please try again later."},
        StatusCase{502, "", "Server temporarily unavailable. Please try again later."},
        StatusCase{503, "", "Server temporarily unavailable. Please try again later."},
        StatusCase{504, "", "Server temporarily unavailable. Please try again later."},
        StatusCase{418, "", "Request failed with status 418."},
        StatusCase{302, "", "Request failed with status 302."},
        StatusCase{501, "", "Request failed with status 501."},
        StatusCase{500, R"({"message":"M","error":"E"})", "M: E"},
        StatusCase{500, R"({"error":{"message":"D"}})", "D"},
        StatusCase{500, R"({"message":"","error":"E"})", "E"},
        StatusCase{404, R"({"message":""})", ""},
        StatusCase{422, R"({"message":"Email taken"})", "Email taken"},
        StatusCase{400, R"({"message":5})", "Bad request. Please check your input and try again."},
        StatusCase{400, R"({"message":"M","error":{"message":7}})", "M: 7"},
        StatusCase{400, "not json", "Bad request. Please check your input and try again."},
        StatusCase{500, R"({"message":"SSL HandShake failed"})",
                   "A secure connection to the server could not be established. Please try again."},
        StatusCase{200, "<html>down</html>", "Server appears offline or unreachable (HTML response received)."},
        StatusCase{500, "  <!doctype html>", "Server appears offline or unreachable (HTML response received)."},
        StatusCase{204, "", "Server returned an empty response. Please try again."},
        StatusCase{200, "", "Server returned an empty response. Please try again."},
        StatusCase{200, "[1,2]", "Server returned an unexpected response format."},
        StatusCase{200, "42", "Server returned an unexpected response format."},
        StatusCase{200, "{bad", "Server returned invalid response format. Please try again later."}));

TEST(HandleApiResponse, ReturnsTheObjectOnSuccess)
{
    // A 201 counts as success too, and the whole object comes back, with the data member still
    // inside its envelope.
    const QJsonObject o = ApiResponseHandler::handleApiResponse(resp(201, R"({"success":true,"data":{"id":3}})"));
    EXPECT_EQ(o.value("data").toObject().value("id").toInt(), 3);
}

TEST(HandleApiResponse, DecodesByCharset)
{
    // Latin-1 when no charset is named.
    EXPECT_EQ(ApiResponseHandler::bodyText(resp(200, "caf\xe9", "text/plain")), QString::fromUtf8("caf\u00e9"));
    // The two bytes C3 A9 are one character in UTF-8; read as Latin-1 they would show as two.
    EXPECT_EQ(ApiResponseHandler::bodyText(resp(200, "caf\xc3\xa9", "application/json; charset=UTF-8")),
              QString::fromUtf8("caf\u00e9"));
    // A lone E9 is an incomplete UTF-8 sequence and lies outside ASCII, so both named charsets
    // refuse it. Decoding throws instead of putting in a replacement character.
    EXPECT_THROW(ApiResponseHandler::bodyText(resp(200, "caf\xe9", "application/json; charset=utf-8")), AppException);
    EXPECT_THROW(ApiResponseHandler::bodyText(resp(200, "caf\xe9", "text/plain; charset=us-ascii")), AppException);
}

TEST(HandleNetworkError, RewordsByKind)
{
    // Returns the text of the exception that handleNetworkError throws. If it returned normally
    // the result would be an empty string, which none of the comparisons below expects.
    auto reworded = [](std::exception_ptr e) {
        try {
            ApiResponseHandler::handleNetworkError(e);
        } catch (const AppException& x) {
            return x.text();
        }
        return QString();
    };
    EXPECT_EQ(reworded(std::make_exception_ptr(TimeoutException(QStringLiteral("Request timed out after 30 seconds")))),
              "The request timed out while waiting for the server. Please try again.");
    EXPECT_EQ(reworded(std::make_exception_ptr(SocketException(QStringLiteral("Failed host lookup: 'x'")))),
              "The server address could not be reached. Please confirm the server is available and try again.");
    EXPECT_EQ(reworded(std::make_exception_ptr(SocketException(QStringLiteral("Connection refused")))),
              "The server refused the connection. It may be down or not accepting requests right now.");
    EXPECT_EQ(reworded(std::make_exception_ptr(SocketException(QStringLiteral("No route to host")))),
              "The server is unreachable from this network. Please check your connection and try again.");
    // A socket failure with no wording of its own keeps its original text after a general prefix.
    EXPECT_EQ(reworded(std::make_exception_ptr(SocketException(QStringLiteral("Broken pipe")))),
              "Unable to reach the server: Broken pipe");
    // The phrase is found inside a longer text and whatever its case, and in a plain AppException
    // as well as in socket failures.
    EXPECT_EQ(reworded(std::make_exception_ptr(AppException(QStringLiteral("No Internet Connection now")))),
              "No internet connection. Please check your network and try again.");
    EXPECT_EQ(reworded(std::make_exception_ptr(HttpClientException(QStringLiteral("Handshake error")))),
              "A secure connection to the server could not be established. Please try again.");
    // A text that matches nothing passes through unchanged.
    EXPECT_EQ(reworded(std::make_exception_ptr(AppException(QStringLiteral("other")))), "other");
}

TEST(ExtractErrorMessage, EveryKindOfFailure)
{
    using ApiResponseHandler::extractErrorMessage;
    const QString fb = QStringLiteral("fallback");
    EXPECT_EQ(extractErrorMessage(nullptr, fb), fb);
    // The timeout keeps its own text here, seconds included; the rewording belongs to
    // handleNetworkError.
    EXPECT_EQ(extractErrorMessage(std::make_exception_ptr(TimeoutException(QStringLiteral("Request timed out after 30 seconds"))), fb),
              "Request timed out after 30 seconds");
    // The text is trimmed before it is judged, so one made only of spaces counts as none and gives
    // the fallback.
    EXPECT_EQ(extractErrorMessage(std::make_exception_ptr(AppException(QStringLiteral("  Saved badly  "))), fb), "Saved badly");
    EXPECT_EQ(extractErrorMessage(std::make_exception_ptr(AppException(QStringLiteral("  "))), fb), fb);
    EXPECT_EQ(extractErrorMessage(std::make_exception_ptr(ApiEnvelopeError(QString("Refused"))), fb), "Refused");
    EXPECT_EQ(extractErrorMessage(std::make_exception_ptr(ApiEnvelopeError(std::nullopt)), fb), fb);
    EXPECT_EQ(extractErrorMessage(std::make_exception_ptr(ApiEnvelopeError(QString(" "))), fb), fb);
    // A thrown string is accepted as well and loses its "Exception: " prefix. A thrown int has no
    // text to offer, so the fallback is used.
    EXPECT_EQ(extractErrorMessage(std::make_exception_ptr(QStringLiteral("Exception: thrown text")), fb), "thrown text");
    EXPECT_EQ(extractErrorMessage(std::make_exception_ptr(42), fb), fb);
}

TEST(ApiResponseEnvelope, ReadsMembersAndRejectsWrongTypes)
{
    // Success arrives as text and the total as a fraction: "true" must read as true, and 12.9 is
    // cut to 12, not rounded to 13. The same value reader serves data and each entry of items.
    const QJsonObject json{{"success", "true"}, {"message", "ok"}, {"data", 5}, {"items", QJsonArray{1, 2}},
                           {"total", 12.9}, {"page", 2}, {"limit", 10}, {"hasMore", true}, {"meta", QJsonObject{{"a", 1}}}};
    const auto r = ApiResponse<int>::fromJson(json, [](const QJsonValue& v) { return v.toInt(); });
    EXPECT_EQ(r.success, true);
    EXPECT_EQ(r.message, "ok");
    EXPECT_EQ(r.data, 5);
    EXPECT_EQ(r.items, (QList<int>{1, 2}));
    EXPECT_EQ(r.total, 12);
    EXPECT_EQ(r.page, 2);
    EXPECT_EQ(r.hasMore, true);
    ASSERT_TRUE(r.meta.has_value());

    // The reader would turn null into 0, so an empty data member shows that null counts as no
    // value and is not handed on as a zero.
    const auto empty = ApiResponse<int>::fromJson({{"data", QJsonValue::Null}}, [](const QJsonValue& v) { return v.toInt(); });
    EXPECT_FALSE(empty.data.has_value());
    EXPECT_FALSE(empty.success.has_value());

    // An empty array is the wrong type for each of these members, and a wrong type throws where an
    // absent member would read as none. The extra parentheses around the call keep the macro from
    // splitting it at its commas.
    for (const char* key : {"message", "total", "page", "limit", "hasMore", "meta"})
        EXPECT_THROW((ApiResponse<int>::fromJson({{QLatin1String(key), QJsonArray{}}}, [](const QJsonValue&) { return 0; })),
                     AppException)
            << key;
}

TEST(LenientReaders, BoolFromJson)
{
    // Text matches in any case but is not trimmed, so " true" gives no value. A number is true
    // when it is not zero, so 2.5 counts. No value is kept apart from false.
    EXPECT_EQ(boolFromJson(QJsonValue(QStringLiteral("TrUe"))), true);
    EXPECT_EQ(boolFromJson(QJsonValue(QStringLiteral("1"))), true);
    EXPECT_EQ(boolFromJson(QJsonValue(QStringLiteral("false"))), false);
    EXPECT_EQ(boolFromJson(QJsonValue(QStringLiteral("0"))), false);
    EXPECT_EQ(boolFromJson(QJsonValue(1)), true);
    EXPECT_EQ(boolFromJson(QJsonValue(2.5)), true);
    EXPECT_EQ(boolFromJson(QJsonValue(0)), false);
    EXPECT_EQ(boolFromJson(QJsonValue(true)), true);
    EXPECT_EQ(boolFromJson(QJsonValue(QStringLiteral(" true"))), std::nullopt);
    EXPECT_EQ(boolFromJson(QJsonValue(QStringLiteral("yes"))), std::nullopt);
    EXPECT_EQ(boolFromJson(QJsonValue()), std::nullopt);
    EXPECT_EQ(boolFromJson(QJsonValue(QJsonObject{})), std::nullopt);
}

TEST(LenientReaders, IntFromJsonAndParseInt)
{
    // Both readers must agree on the same table. Fractions are cut towards zero, so -7.9 gives -7
    // and not -8, but text has to be a whole number: "4.2" gives none although the number 7.9 is
    // taken. A bool is not read as 1.
    for (auto reader : {&intFromJson, &TypeHelpers::parseInt}) {
        EXPECT_EQ(reader(QJsonValue(7)), 7);
        EXPECT_EQ(reader(QJsonValue(7.9)), 7);
        EXPECT_EQ(reader(QJsonValue(-7.9)), -7);
        EXPECT_EQ(reader(QJsonValue(QStringLiteral("42"))), 42);
        EXPECT_EQ(reader(QJsonValue(QStringLiteral("4.2"))), std::nullopt);
        EXPECT_EQ(reader(QJsonValue(QStringLiteral("abc"))), std::nullopt);
        EXPECT_EQ(reader(QJsonValue(true)), std::nullopt);
        EXPECT_EQ(reader(QJsonValue()), std::nullopt);
    }
}
