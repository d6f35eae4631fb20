/* A library with only a few of the engine's exports, for the binding's check that every
 * export is present before anything is called. */
__attribute__((visibility("default"))) void Qelu_SetObserver(const char* name, void (*observer)(void*))
{
    (void)name;
    (void)observer;
}

__attribute__((visibility("default"))) void Qelu_IM_Connect(void) { }
