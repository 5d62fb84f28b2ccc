/*
 * Loads shared objects with dlopen and hands out integer ids in place of their handles. An id is
 * an index into one table that all threads share under a mutex, which covers the table but not the
 * dl calls. Failure text is kept per thread.
 */
#include <image.h>

#include <dlfcn.h>
#include <limits.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

namespace {

thread_local std::string tLoadError;

// dlopen's handles by id; an id is never reused.
std::mutex sMutex;
std::vector<void*> sHandles;

// The program's own file: from /proc, or where /proc is not mounted (a chroot) the name
// it was started by, which holds even if relative: the program never changes folder.
std::string ProgramFile()
{
	char self[PATH_MAX];
	ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
	// readlink adds no NUL, so the returned length bounds the string.
	if (length > 0)
		return std::string(self, size_t(length));
	const char* started = reinterpret_cast<const char*>(getauxval(AT_EXECFN));
	return started != nullptr ? started : "";
}

std::string AddOnFolder()
{
	std::string path = ProgramFile();
	size_t slash = path.rfind('/');
	if (slash == std::string::npos)
		return std::string();
	// For a program at /opt/bin/zembrik this gives /opt/bin/../lib/zembrik/, ending in a slash so
	// that the add-on's name can follow directly.
	return path.substr(0, slash) + "/../lib/zembrik/";
}

void* Handle(image_id image)
{
	std::lock_guard<std::mutex> guard(sMutex);
	if (image < 0 || size_t(image) >= sHandles.size())
		return nullptr;
	return sHandles[size_t(image)];
}

}  // namespace

image_id load_add_on(const char* path)
{
	if (path == nullptr || *path == '\0') {
		tLoadError = "no add-on named";
		return B_ERROR;
	}
	std::string full = path;
	if (full.find('/') == std::string::npos)
		full = AddOnFolder() + full;
	void* handle = dlopen(full.c_str(), RTLD_NOW | RTLD_LOCAL);
	if (handle == nullptr) {
		const char* why = dlerror();
		tLoadError = why != nullptr ? why : full + ": cannot be loaded";
		return B_ERROR;
	}
	// Locked only after dlopen, which runs the add-on's initialisers: one that called load_add_on
	// would otherwise wait on this mutex forever.
	std::lock_guard<std::mutex> guard(sMutex);
	sHandles.push_back(handle);
	return image_id(sHandles.size() - 1);
}

status_t unload_add_on(image_id image)
{
	void* handle = nullptr;
	{
		std::lock_guard<std::mutex> guard(sMutex);
		if (image < 0 || size_t(image) >= sHandles.size() || sHandles[size_t(image)] == nullptr)
			return B_BAD_VALUE;
		handle = sHandles[size_t(image)];
		// The slot stays, since erasing it would shift later ids; the null makes a second unload
		// return B_BAD_VALUE.
		sHandles[size_t(image)] = nullptr;
	}
	return dlclose(handle) == 0 ? B_OK : B_ERROR;
}

status_t get_image_symbol(image_id image, const char* name, int32, void** location)
{
	void* handle = Handle(image);
	if (handle == nullptr || name == nullptr || location == nullptr)
		return B_BAD_VALUE;
	void* symbol = dlsym(handle, name);
	if (symbol == nullptr)
		return B_BAD_VALUE;
	*location = symbol;
	return B_OK;
}

const char* add_on_load_error()
{
	// The pointer holds until this thread's next failed load; a successful load leaves the old
	// text in place.
	return tLoadError.c_str();
}
