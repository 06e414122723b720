<?php
/**
 * Check helpers of the WordPress phases: each check prints one line, a failed one makes the
 * phase end with status 1.
 */

$GLOBALS['lumarail_failures'] = 0;

function lr_check( $condition, $message, $detail = null ) {
	if ( $condition ) {
		echo "ok - $message\n";
		return true;
	}
	++$GLOBALS['lumarail_failures'];
	echo "FAIL: $message\n";
	if ( null !== $detail ) {
		echo '      ' . str_replace( "\n", "\n      ", is_string( $detail ) ? $detail : var_export( $detail, true ) ) . "\n";
	}
	return false;
}

function lr_finish() {
	lr_check( empty( $GLOBALS['lumarail_test_problems'] ), 'no PHP warnings or notices in the plugin', $GLOBALS['lumarail_test_problems'] );
	exit( $GLOBALS['lumarail_failures'] ? 1 : 0 );
}

/**
 * Runs an admin action (a hook name or a callable); returns 'die', 'redirect' or 'returned'.
 * The status of the last refusal is kept in $GLOBALS['lr_die_status'].
 */
function lr_admin_action( $action ) {
	try {
		if ( is_callable( $action ) ) {
			call_user_func( $action );
		} else {
			do_action( $action );
		}
	} catch ( Lumarail_Test_Die $e ) {
		$GLOBALS['lr_die_status'] = $e->status;
		return 'die';
	} catch ( Lumarail_Test_Redirect $e ) {
		return 'redirect';
	}
	return 'returned';
}

function lr_option_names() {
	global $wpdb;
	return $wpdb->get_col( "SELECT option_name FROM {$wpdb->options} ORDER BY option_name" );
}

function lr_admin_id() {
	$user = get_user_by( 'login', 'admin' );
	return $user ? (int) $user->ID : 0;
}
