#pragma once

// wgc_standin.dll exports its entry points and controls; everyone else imports them.
#if defined(WGC_STANDIN_BUILD)
#define WGC_STANDIN_API __declspec(dllexport)
#else
#define WGC_STANDIN_API __declspec(dllimport)
#endif
