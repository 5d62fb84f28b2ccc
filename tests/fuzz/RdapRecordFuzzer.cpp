// Fuzzes the writing of an RDAP reply as a record: any bytes, as a server could send
// them, are parsed, written out, searched for the registrar's link and indented.
#include <cstdint>
#include <string>

#include "lookup/rdap/JsonReply.h"
#include "lookup/rdap/RdapRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	JsonReply reply = JsonReply::Parse(std::string(reinterpret_cast<const char*>(data), size));
	IsRdapReply(reply.root);
	RenderRdapRecord(reply.root);
	FindRelatedLink(reply.root);
	JsonReply::Pretty(reply.root);
	return 0;
}
