/* The headset's audio configuration library as the program loads it: eleven C entry
 * points, resolved by name from SDK/libosConfLib.so (ALSA) or SDK/libosConfLib-sim.so
 * (the simulator's headset). Both libraries and the program include this header. */
#ifndef TIVREL_OSCONFLIB_H
#define TIVREL_OSCONFLIB_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Data flows of GetDeviceCount and GetDeviceById. */
#define OSCONF_FLOW_PLAYBACK 0
#define OSCONF_FLOW_RECORDING 1
/* Directions of PropertyControl. */
#define OSCONF_READ 0
#define OSCONF_WRITE 1
/* Size of every value buffer passed to PropertyControl. */
#define OSCONF_VALUE_SIZE 1024
/* Device types and the state of a present device. */
#define OSCONF_TYPE_SPEAKERS 1
#define OSCONF_TYPE_MICROPHONE 2
#define OSCONF_STATE_PRESENT 1

/* The 16-byte device record: the caller passes it back unchanged. */
typedef struct OsConfDevice {
    int32_t id;    /* the library's own (a card number, a device index) */
    int32_t type;  /* 1 speakers, 2 microphone, 4, 7, 12: other endpoints */
    int32_t flow;  /* OSCONF_FLOW_* */
    int32_t state; /* 1 while the device is there */
} OsConfDevice;

/* Property names are UTF-16 text ending in 0. */
typedef uint16_t OsConfChar;

typedef void (*OsConfCallback)(int32_t event, void* context);

/* Every function answers 0 on success. */
int32_t ConfLibInit(void);
int32_t ConfLibUnInit(void);
int32_t CreateDeviceList(void);
int32_t GetDeviceCount(int32_t flow, int32_t* count);
int32_t GetDeviceById(int32_t flow, int32_t index, OsConfDevice* device);
/* Read: *value receives the value as text ending in 0 within OSCONF_VALUE_SIZE bytes.
 * Write: the first bytes of *value hold an int32 (a float for the scalar volumes);
 * *second, when second is not null, holds the 32-bit argument. */
int32_t PropertyControl(OsConfDevice device, const OsConfChar* name, void** value, void** second,
                        int32_t direction);
int32_t RegisterCallbackFunction(OsConfCallback callback, void* context);
int32_t ShowAsioPanel(void);
int32_t PlayTestSound(OsConfDevice device);
int32_t StopTestSound(OsConfDevice device);
int32_t CloseTestSound(void);

/* Only in the simulated library: where the simulator's control socket is (ROOT/control).
 * Without it the library reads TIVREL_DEVICE_ROOT. */
void OsConfSimSetRoot(const char* root);

#ifdef __cplusplus
}
static_assert(sizeof(OsConfDevice) == 16, "the device record is 16 bytes");
#endif

#endif
