/* The core library of the stand-in run time: text output for the stand-in
   compiler's translations and the entry points and settings that the
   binder's generated main program uses. */
#include <stdio.h>
#include <stdlib.h>

/* Command line and exit status of the partition. */
int vorn_argc;
char **vorn_argv;
char **vorn_envp;
int vorn_exit_status;

/* Partition settings written by the elaboration routine. */
int __gl_main_priority = -1;
int __gl_time_slice_val = -1;
char __gl_wc_encoding = 'b';
char __gl_locking_policy = ' ';
char __gl_queuing_policy = ' ';
char __gl_task_dispatching_policy = ' ';
void *__gl_priority_specific_dispatching;
int __gl_num_specific_dispatching;
int __gl_main_cpu = -1;
void *__gl_interrupt_states;
int __gl_num_interrupt_states;
int __gl_unreserve_all_interrupts;
int __gl_exception_tracebacks;
int __gl_exception_tracebacks_symbolic;
int __gl_detect_blocking;
int __gl_default_stack_size = -1;
int __gl_leap_seconds_support;
void *__gl_bind_env_addr;
int __gl_xdr_stream;
long __vorn_default_ss_size;
int __vorn_binder_ss_count;
void *__vorn_default_ss_pool;
void (*__vorn_finalize_library_objects)(void);

void ada__text_io__put(const char *item, int length) {
  fwrite(item, 1, (size_t)length, stdout);
}

void ada__text_io__put_line(const char *item, int length) {
  fwrite(item, 1, (size_t)length, stdout);
  fputc('\n', stdout);
}

void ada__text_io__new_line(void) { fputc('\n', stdout); }

void __vorn_initialize(void *address) { (void)address; }
void __vorn_finalize(void) { fflush(stdout); }
void __vorn_runtime_initialize(int install_handler) { (void)install_handler; }
void __vorn_runtime_finalize(void) {
  if (__vorn_finalize_library_objects) __vorn_finalize_library_objects();
  fflush(stdout);
}
void __vorn_set_exit_status(int status) { vorn_exit_status = status; }
void __vorn_reraise_library_exception_if_any(void) {}
void system__standard_library__adafinal(void) { fflush(stdout); }
