// The lines a screen reader is told a reply has, counted across the chunks it came in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lookup/ReplyLines.h"

TEST(ReplyLinesTest, CountsEveryKindOfLineEndAcrossChunks)
{
	struct Case {
		std::vector<std::string> chunks;
		size_t lines;
	};
	const std::vector<Case> cases = {
		{{}, 0},
		{{""}, 0},
		{{"one"}, 1},
		{{"one\n"}, 1},
		{{"one\r\ntwo\r\n"}, 2},
		{{"one\r", "\ntwo"}, 2},  // CR LF split between two chunks
		{{"one\rtwo\r"}, 2},
		{{"\n\n\n"}, 3},
		{{"a\r\n\r\n", "b"}, 3},
	};
	for (size_t i = 0; i < cases.size(); i++) {
		ReplyLines lines;
		for (const std::string& chunk : cases[i].chunks)
			lines.Add(chunk.data(), chunk.size());
		EXPECT_EQ(lines.Count(), cases[i].lines) << "case " << i;
	}
}
